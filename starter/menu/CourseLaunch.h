// Historical unit: CourseLaunchUnit.
// Finding the browser for a page and starting it. Internet Explorer is taken
// whenever it is registered, whatever the default browser is.
#pragma once

#include <string>

namespace qrvl::starter {

// Internet Explorer's program from its registered local server; empty when not registered.
std::string GetInternetExplorerExe();
// The program the system associates with an existing document; empty on failure.
std::string FindAssociatedProgram(const std::string& document);
// Internet Explorer, else the program associated with the document.
std::string LocateBrowser(const std::string& document);
// Starts the browser through the shell with the parameter; true when the shell says so.
bool StartBrowser(const std::string& browser, const std::string& parameters);

}  // namespace qrvl::starter
