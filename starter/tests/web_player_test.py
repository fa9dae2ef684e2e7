#!/usr/bin/env python3
"""The web player's loopback server in the real Start.exe under Wine, asked
from the Linux side with Python's http.client, beside the classic player
simulator on the same report; the report archive is read back with unzip.

web_player_world.exe (run in the harness's prefix) makes a course with the
marker, registers a stand-in browser for .html, clicks "practice" and writes
the address the redirect file leads to; this script then signs in as the
browser would and goes through every kind of request, a table of hostile
requests (each answered with its status, nothing changed on disk or in the
report), and the report's entries.
"""
import argparse
import http.client
import os
import re
import select
import socket
import subprocess
import sys
import time
import urllib.parse

PASSWORD = "Tolvik_38"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def to_windows(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Wine:
    def __init__(self, args):
        self.args = args
        self.prefix = os.path.join(args.state, "prefix")

    def command(self, exe, *params):
        return [self.args.harness, "run", self.args.state, exe, *params]

    def to_unix(self, windows_path):
        drive, rest = windows_path[0].lower(), windows_path[2:].replace("\\", "/")
        root = os.path.realpath(os.path.join(self.prefix, "dosdevices", drive + ":"))
        return root + rest

    def simulate(self, lines, work):
        """Runs the player simulator on a script; returns (exit code, its output lines)."""
        script = os.path.join(work, "classic.txt")
        with open(script, "w", encoding="latin-1", newline="\r\n") as f:
            f.write("\n".join(l.replace("\\", "\\\\").replace("\t", "\\t") for l in lines) + "\n")
        out = subprocess.run(self.command(self.args.simulator, "--script", to_windows(script)),
                             capture_output=True, timeout=120)
        text = out.stdout.decode("latin-1")
        print(text, end="")
        return out.returncode, text.splitlines()


class Page:
    """The signed-in page's side: one kept-alive connection, the session
    secret in its own header, its own origin on every POST."""

    def __init__(self, port):
        self.port = port
        self.host = "127.0.0.1:%d" % port
        self.secret = None
        self.conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)

    def proof(self):
        return "X-Quorvel-Session: %s\r\n" % self.secret

    def ask(self, method, target, body=None, headers=None):
        h = {"Origin": "http://" + self.host} if method == "POST" else {}
        if self.secret:
            h["X-Quorvel-Session"] = self.secret
        h.update(headers or {})
        try:
            return self._exchange(method, target, body, h)
        except (http.client.RemoteDisconnected, BrokenPipeError, ConnectionResetError):
            # The server closes a kept-alive connection after its idle time;
            # a browser then asks again on a new one, and so does the page.
            self.conn.close()
            return self._exchange(method, target, body, h)

    def _exchange(self, method, target, body, headers):
        self.conn.request(method, target, body=body, headers=headers)
        r = self.conn.getresponse()
        data = r.read()
        return r.status, dict((k.lower(), v) for k, v in r.getheaders()), data

    def request(self, text):
        return self.ask("POST", "/api/request", text.encode("cp1252"))


def raw_exchange(port, data, read_timeout=20):
    """Sends raw bytes on a fresh connection; the status of the reply (0: none) and the reply."""
    s = socket.create_connection(("127.0.0.1", port), timeout=read_timeout)
    try:
        try:
            s.sendall(data)
        except OSError:
            pass  # the server may stop reading once it has its answer
        reply = b""
        while b"\r\n\r\n" not in reply:
            try:
                chunk = s.recv(65536)
            except OSError:
                break
            if not chunk:
                break
            reply += chunk
        m = re.match(rb"HTTP/1\.[01] (\d{3})", reply)
        return (int(m.group(1)) if m else 0), reply
    finally:
        s.close()


def snapshot(folder):
    result = {}
    for base, _, files in os.walk(folder):
        for name in files:
            p = os.path.join(base, name)
            if "browser" in p:
                continue
            with open(p, "rb") as f:
                result[os.path.relpath(p, folder)] = f.read()
    return result


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--harness", required=True)
    p.add_argument("--state", required=True)
    p.add_argument("--world", required=True)
    p.add_argument("--simulator", required=True)
    p.add_argument("--work", required=True)
    args = p.parse_args()
    wine = Wine(args)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    for name in ("ready.txt", "ready.txt.part", "done.txt"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))

    world = subprocess.Popen(wine.command(args.world, to_windows(work)))
    try:
        run(args, wine, work, world)
    finally:
        open(os.path.join(work, "done.txt"), "w").close()
        try:
            rc = world.wait(timeout=60)
        except subprocess.TimeoutExpired:
            world.kill()
            rc = -1
        check(rc == 0, "the world program ended cleanly (exit %s)" % rc)
    print("web_player_http: %d failure(s)" % len(failures))
    return 1 if failures else 0


def run(args, wine, work, world):
    ready = os.path.join(work, "ready.txt")
    deadline = time.time() + 120
    while not os.path.exists(ready) and world.poll() is None and time.time() < deadline:
        time.sleep(0.2)
    if not os.path.exists(ready):
        check(False, "the course page was opened through a redirect file")
        return
    url, redirect, browser_line, course_win, outside_win, temp_win, short_name = \
        open(ready, encoding="latin-1").read().splitlines()[:7]
    print("address:", re.sub(r"token=[0-9a-f]+", "token=...", url))
    check("~open" in redirect and "token=" not in browser_line,
          "the browser got the redirect file, the token is not on its command line")
    parsed = urllib.parse.urlsplit(url)
    port = parsed.port
    query = urllib.parse.parse_qs(parsed.query)
    token = query["token"][0]
    check(query["next"] == ["/Web/practice.html"], "the redirect leads to the marker's practice page")
    course = wine.to_unix(course_win)
    outside = wine.to_unix(outside_win)
    temp = wine.to_unix(temp_win)
    check(os.path.exists(outside), "a file beside the course folder exists (for the traversal cases)")
    older = [n for n in os.listdir(temp) if re.fullmatch(r"~open\d+\.html|~qweb\d+\.wav", n)]
    check(older == [], "the 1,000 redirect files and web media of older runs were removed at the start: %d left"
          % len(older))

    page = Page(port)
    status, headers, body = page.ask("GET", "/auth?token=%s&next=%%2FWeb%%2Fpractice.html" % token)
    secret = re.search(rb'localStorage\.setItem\("qrvl-session", "([0-9a-f]{32})"\)', body)
    check(status == 200 and secret is not None and "set-cookie" not in headers,
          "sign-in hands the session secret to the page's storage, and sets no cookie")
    check(secret is None or secret.group(1).decode() != token, "the session secret is not the hand-off token")
    check(b'location.replace("/Web/practice.html")' in body, "sign-in goes on to the page")
    check(headers.get("x-frame-options") == "DENY" and
          headers.get("content-security-policy") == "frame-ancestors 'none'" and
          headers.get("cross-origin-resource-policy") == "same-origin",
          "the sign-in page may not be framed or embedded")
    deadline = time.time() + 10
    while os.path.exists(wine.to_unix(redirect)) and time.time() < deadline:
        time.sleep(0.1)
    check(not os.path.exists(wine.to_unix(redirect)), "the redirect file is gone once its token was used")
    status, _, body = page.ask("GET", "/auth?token=%s&next=%%2FWeb%%2Fpractice.html" % token)
    check(status == 403 and b"qrvl-session" not in body, "the hand-off token signs in once: again %d" % status)
    page.secret = secret.group(1).decode() if secret else ""
    status, headers, body = page.ask("GET", "/Web/practice.html")
    check(status == 200 and b"web practice" in body and headers.get("content-type", "").startswith("text/html"),
          "the practice page is served from the course folder")
    check(not any(k.startswith("access-control") for k in headers), "no CORS headers")
    check(headers.get("x-frame-options") == "DENY", "the course page may not be framed")

    every_kind(wine, work, page, course, outside, token, short_name)


def every_kind(wine, work, page, course, outside, token, short_name):
    # I: the page opens the report; the classic player joins the same session.
    status, _, body = page.request("0\tI\tweb pupil\tlesson 1\t12345")
    check((status, body) == (200, b"OK"), '"I" over HTTP opens the report')
    rc, out = wine.simulate(["0\tR\thuis\thouse", "expect OK", "0\tT\t \thuis"], work)
    check(rc == 0, 'classic "R" on the report the page opened')
    classic_t = [l[len("reply: "):] for l in out if l.startswith("reply: ")][-1].replace("\\t", "\t")
    status, headers, body = page.request("0\tT\t \thuis")
    check(status == 200 and body.decode("cp1252") == classic_t and
          headers.get("content-type") == "text/plain; charset=windows-1252", '"T" over HTTP as classic: ' + classic_t)
    status, _, body = page.request("0\tT\tNUM\t\xe9\xe9n")
    check(status == 200 and "\xe9\xe9n" in body.decode("cp1252"), '"T" with windows-1252 letters')
    status, _, body = page.request("0\tT\t \tonbekend")
    check(body == b"*", '"T" of an unknown word: "*"')
    check(page.request("0\tR\tboom\ttree")[2] == b"OK", '"R" over HTTP')
    status, _, body = page.request("0\tL\tx\tx")
    check(body == b'"huis\thouse","boom\ttree"', '"L" over HTTP lists both players\' entries: %r' % body)
    check(page.request("0\tR\tkat\tcat")[2] == b"OK" and page.request("0\t-\tkat\tcat")[2] == b"OK", '"-" over HTTP')
    check(page.request("x\tT")[0] == 204, "a malformed request: no reply (204)")

    # M: a media address with Content-Type and Range; 3 on it; EOF on the event stream.
    status, _, body = page.request("0\tM\t \tzee")
    address = body.decode("cp1252")
    check(status == 200 and re.fullmatch(r"/media/[^/\\:]+\.wav", address) is not None,
          '"M" answers a media address: ' + address)
    status, headers, whole = page.ask("GET", address)
    check(status == 200 and headers.get("content-type") == "audio/wav" and headers.get("accept-ranges") == "bytes"
          and whole[:4] == b"RIFF", "the media address serves the sound whole")
    status, headers, part = page.ask("GET", address, headers={"Range": "bytes=4-13"})
    check(status == 206 and part == whole[4:14] and headers.get("content-range") == "bytes 4-13/%d" % len(whole),
          "a Range request gets 206 and those bytes")
    status, _, _ = page.ask("GET", address, headers={"Range": "bytes=%d-" % len(whole)})
    check(status == 416, "a range beyond the end: 416")
    events = socket.create_connection(("127.0.0.1", page.port), timeout=20)
    events.sendall(("GET /api/events HTTP/1.1\r\nHost: %s\r\n%s\r\n" % (page.host, page.proof())).encode())
    stream = b""
    while b": open" not in stream:
        stream += events.recv(4096)
    check(b"text/event-stream" in stream, "the event stream opens")
    check(page.request("0\t3\tSTART\t%s\tDO_DELETE" % address)[2] == b"OK", '"3" START on the media address')
    check(page.request("0\t3\tSTOP\tx")[0] == 204, '"3" STOP: no reply, as classic')
    deadline = time.time() + 10
    while ("data: " + address).encode() not in stream and time.time() < deadline:
        stream += events.recv(4096)
    check(("event: eof\ndata: %s\n\n" % address).encode() in stream, "the playback's end comes on the event stream")
    events.close()
    deadline = time.time() + 10
    status = 200
    while status == 200 and time.time() < deadline:
        status = page.ask("GET", address)[0]
        time.sleep(0.2)
    check(status == 404, "the media played with DO_DELETE is deleted and no longer served")
    status, _, body = page.request("0\t3\tSTART\tC:\\windows\\win.ini\tDO_DELETE")
    check(body != b"OK", '"3" with a path instead of a media address is not played: %r' % body)

    # S and C: bytes, not paths. V: the report's entries.
    check(page.request("0\tS\tlesson1\tC:\\x.txt")[2] == b"*", '"S" over /api/request: "*"')
    check(page.request("0\tC\tC:\\x\t1")[2] == b"*", '"C" over /api/request: "*"')
    status, _, body = page.ask("POST", "/api/store?base=lesson1", "web result: 7 of 10".encode())
    check((status, body) == (200, b"OK"), "/api/store stores the page's result")
    rc, out = wine.simulate([
        "write %s\tclassic result: 9 of 10" % to_windows(os.path.join(work, "result.txt")),
        "0\tS\tlesson1\t%s" % to_windows(os.path.join(work, "result.txt")),
        "expect OK", "0\tV\tx\tx"], work)
    check(rc == 0, 'classic "S" into the same report')
    archive_win = [l[len("reply: "):] for l in out if l.startswith("reply: ")][-1].replace("\\\\", "\\")
    archive = wine.to_unix(archive_win)
    check(page.request("0\tV\tx\tx")[2] == b"/api/report", '"V" over HTTP answers the report address')
    status, _, listing = page.ask("GET", "/api/report")
    names = [l.split("\t")[0] for l in listing.decode("cp1252").splitlines()]
    check(status == 200 and len(names) == 3 and "rehearsal.txt" in names, "/api/report lists the entries: %r" % names)
    contents = {}
    for name in names:
        status, _, data = page.ask("GET", "/api/report/entry?name=" + urllib.parse.quote(name))
        contents[name] = data
        check(status == 200, "entry %s is served decrypted" % name)
    check(sorted(v for k, v in contents.items() if k != "rehearsal.txt") ==
          [b"classic result: 9 of 10", b"web result: 7 of 10"], "both results are in the report")
    check(page.ask("GET", "/api/report/entry?name=none")[0] == 404, "an entry that is not there: 404")

    hostile(page, course, outside, archive, token, short_name)

    # The archive read back by another zip reader.
    test = subprocess.run(["unzip", "-P", PASSWORD, "-t", archive], capture_output=True, text=True)
    check(test.returncode == 0, "unzip tests the report archive: " + test.stdout.strip().splitlines()[-1])
    for name, data in contents.items():
        out = subprocess.run(["unzip", "-P", PASSWORD, "-p", archive, name], capture_output=True)
        check(out.stdout == data, "unzip reads entry %s as the server served it" % name)

    # C: the saved report uploaded; the session goes on in a copy of it.
    with open(archive, "rb") as f:
        saved = f.read()
    status, _, body = page.ask("POST", "/api/continue", saved)
    check((status, body) == (200, b"OK"), "/api/continue takes a saved report")
    status, _, listing = page.ask("GET", "/api/report")
    check(sorted(l.split("\t")[0] for l in listing.decode("cp1252").splitlines()) == sorted(names),
          "the continued report holds the saved entries")


def hostile(page, course, outside, archive, token, short_name):
    """Each hostile request gets its status; nothing changes on disk or in the report."""
    with open(archive, "rb") as f:
        archive_before = f.read()
    course_before = snapshot(course)
    list_before = page.request("0\tL\tx\tx")[2]
    h = page.host
    good = "Host: %s\r\n%s" % (h, page.proof())
    own = "Origin: http://%s\r\n" % h
    other_secret = "0" * 32 if page.secret != "0" * 32 else "1" * 32
    outside_name = os.path.basename(outside)

    def post(path, body, extra=own, who=None):
        b = body.encode("cp1252")
        return ("POST %s HTTP/1.1\r\n%s%sContent-Length: %d\r\n\r\n" % (path, good if who is None else who, extra,
                                                                         len(b))).encode() + b

    def get(path, headers=good):
        return ("GET %s HTTP/1.1\r\n%s\r\n" % (path, headers)).encode()

    def proof(value):
        return "Host: %s\r\nX-Quorvel-Session: %s\r\n" % (h, value)

    cases = [
        ("wrong Host", get("/Web/practice.html", "Host: evil.example:%d\r\n%s" % (page.port, page.proof())), 403),
        ("localhost instead of 127.0.0.1", get("/api/report", "Host: localhost:%d\r\n%s" % (page.port, page.proof())), 403),
        ("no proof", get("/api/report", "Host: %s\r\n" % h), 403),
        ("wrong secret", get("/api/report", proof("f" * 32)), 403),
        ("secret of another run", get("/api/report", proof(other_secret)), 403),
        ("the used hand-off token as the proof", get("/api/report", proof(token)), 403),
        ("the secret as a cookie", get("/api/report/entry?name=rehearsal.txt",
                                       "Host: %s\r\nCookie: qrvl_session=%s\r\n" % (h, page.secret)), 403),
        ("secret in the query instead of the header", get("/api/report?secret=" + page.secret, "Host: %s\r\n" % h), 403),
        ("wrong token at sign-in", get("/auth?token=%s&next=/Web/practice.html" % ("e" * 32), "Host: %s\r\n" % h), 403),
        ("the secret at sign-in", get("/auth?token=%s&next=/Web/practice.html" % page.secret, "Host: %s\r\n" % h), 403),
        ("foreign Origin on a request", post("/api/request", "0\tR\tevil\tx", "Origin: http://evil.example\r\n"), 403),
        ("foreign Origin on a store", post("/api/store?base=lesson1", "evil", "Origin: http://evil.example\r\n"), 403),
        ("cross-site fetch on a store", post("/api/store?base=lesson1", "evil", "Sec-Fetch-Site: cross-site\r\n"), 403),
        ("foreign Origin on continue", post("/api/continue", "PK", "Origin: null\r\n"), 403),
        ("a POST with neither Origin nor Sec-Fetch-Site", post("/api/request", "0\tR\tevil\tx", ""), 403),
        ("report read from another loopback port", get("/api/report", good + "Origin: http://127.0.0.1:1\r\n"), 403),
        ("entry read by a same-site page", get("/api/report/entry?name=rehearsal.txt",
                                               good + "Sec-Fetch-Site: same-site\r\n"), 403),
        ("event stream for another port", get("/api/events", good + "Origin: http://127.0.0.1:1\r\n"), 403),
        ("blank before a colon", get("/api/report", good + "X-Pad : 1\r\n"), 400),
        ("two Content-Length headers", post("/api/request", "0\tR\tevil\tx", own + "Content-Length: 3\r\n"), 400),
        ("store name with a line break", post("/api/store?base=a%0Ab", "evil"), 400),
        ("store name with a folder", post("/api/store?base=..%2F..%2Fx", "evil"), 400),
        ("dot-dot", get("/../" + outside_name), 403),
        ("encoded dot-dot", get("/%2e%2e/" + outside_name), 403),
        ("encoded dot-dot, mixed case", get("/Web/%2E%2e/%2e%2E/" + outside_name), 403),
        ("double-encoded dot-dot", get("/%252e%252e/" + outside_name), 403),
        ("backslash", get("/Web\\..\\..\\" + outside_name), 403),
        ("encoded backslash", get("/Web%5c..%5c..%5c" + outside_name), 403),
        ("drive letter", get("/C:/windows/win.ini"), 403),
        ("encoded drive letter", get("/C%3a%5cwindows%5cwin.ini"), 403),
        ("UNC path", get("//127.0.0.1/c$/windows/win.ini"), 403),
        ("alternate data stream", get("/Web/practice.html::$DATA"), 403),
        ("device name", get("/Web/CON"), 403),
        ("device name with extension", get("/NUL.txt"), 403),
        ("COM port", get("/COM1"), 403),
        ("short-name alias", get("/WEBPLA~1.INI"), 403),
        ("trailing dot", get("/Web/practice.html."), 403),
        ("malformed percent-encoding", get("/Web/%zz.html"), 400),
        ("truncated percent-encoding", get("/Web/practice.htm%6"), 400),
        ("encoded zero byte", get("/Web/practice.html%00.txt"), 400),
        ("folder listing", get("/Web/"), 404),
        ("oversized head", ("GET /Web/practice.html HTTP/1.1\r\n%sX-Pad: %s\r\n\r\n" % (good, "a" * 17000)).encode(), 400),
        ("oversized body", ("POST /api/store?base=lesson1 HTTP/1.1\r\n%sOrigin: http://%s\r\nContent-Length: %d\r\n\r\n"
                            % (good, h, 16 * 1024 * 1024 + 1)).encode(), 413),
        ("PUT", ("PUT /Web/practice.html HTTP/1.1\r\n%s%sContent-Length: 1\r\n\r\nx" % (good, own)).encode(), 405),
        ("DELETE", ("DELETE /Web/practice.html HTTP/1.1\r\n%s%s\r\n" % (good, own)).encode(), 405),
    ]
    if short_name.lower() != "practice.html":
        cases.append(("the page's short name " + short_name, get("/Web/" + short_name), 404))
    else:
        print("note: this file system gave practice.html no short name")
    for what, data, expected in cases:
        status, reply = raw_exchange(page.port, data)
        check(status == expected and b"outside-secret" not in reply and b"access-control" not in reply.lower()
              and page.secret.encode() not in reply and b"web practice" not in reply,
              "hostile: %s -> %d (expected %d)" % (what, status, expected))

    # A cookie that another page of this machine set for 127.0.0.1 changes
    # nothing: the session is not in a cookie.
    status, _, _ = page.ask("GET", "/api/report", headers={"Cookie": "qrvl_session=x; qrvl_session=y"})
    check(status == 200, "a shadowing cookie does not lock the learner out (%d)" % status)

    # A body sent a byte at a time, each soon enough for any read's own
    # timeout: cut off at the body's deadline, and nothing reaches the service.
    trickle = socket.create_connection(("127.0.0.1", page.port), timeout=30)
    body = "0\tR\ttrickle\tx".encode()
    trickle.sendall(("POST /api/request HTTP/1.1\r\n%s%sContent-Length: %d\r\n\r\n" % (good, own, len(body))).encode())
    start = time.time()
    answered = b""
    for i in range(len(body)):
        try:
            trickle.sendall(body[i:i + 1])
        except OSError:
            break
        ready_to_read, _, _ = select.select([trickle], [], [], 1.5)
        if ready_to_read:
            try:
                answered = trickle.recv(100)
            except OSError:
                pass
            break
    took = time.time() - start
    trickle.close()
    check(not answered.startswith(b"HTTP/1.1 200") and took < 16,
          "hostile: a trickling body is cut off after %.1f s (%r)" % (took, answered[:20]))

    # A slow sender: its connection is dropped within the request timeout,
    # and the page is served meanwhile.
    slow = socket.create_connection(("127.0.0.1", page.port), timeout=30)
    slow.sendall(b"GET /Web/practice.html HTTP/1.1\r\nHost: ")
    start = time.time()
    served = page.ask("GET", "/Web/practice.html")[0]
    try:
        rest = slow.recv(100)
    except OSError:
        rest = b""
    waited = time.time() - start
    slow.close()
    check(served == 200 and not rest.startswith(b"HTTP/1.1 200") and waited < 25,
          "hostile: slow sender dropped after %.1f s (%r), the page served meanwhile (%d)" % (waited, rest[:40], served))

    with open(archive, "rb") as f:
        check(f.read() == archive_before, "the report archive is unchanged by the hostile requests")
    check(snapshot(course) == course_before, "the course folder is unchanged by the hostile requests")
    check(page.request("0\tL\tx\tx")[2] == list_before, "the rehearsal list is unchanged by the hostile requests")


if __name__ == "__main__":
    sys.exit(main())
