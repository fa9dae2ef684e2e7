/* civetweb, compiled with one function more: cutting a connection from
 * another thread. civetweb bounds a request head as a whole, but a body only
 * per read, and a read that gets a byte now and then never ends; the server
 * cuts such a body off at its own deadline with this. */
/* The library's one source file, compiled here as it is. */
#include "civetweb.c" /* NOLINT(bugprone-suspicious-include) */

int qrvl_mg_cut_connection(struct mg_connection *conn)
{
	if (conn == NULL) {
		return -1;
	}
#if defined(_WIN32)
	return shutdown(conn->client.sock, SD_BOTH);
#else
	return shutdown(conn->client.sock, SHUT_RDWR);
#endif
}
