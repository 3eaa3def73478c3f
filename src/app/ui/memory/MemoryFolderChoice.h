#pragma once

#include <QCoroTask>

#include <string>
#include <vector>

namespace kestrune {

class FilePanels;
class MemoryHistory;

// The folder list of the file history after adding `path`: no duplicates, in plain text order.
std::vector<std::string> withMemoryFolder(std::vector<std::string> folders, std::string path);

// Asks for one folder in an open panel and adds it to the file history's folders; a cancelled
// panel changes nothing.
QCoro::Task<> chooseMemoryFolder(MemoryHistory& memory, FilePanels& panels);
// Removes every entry equal to `path` from the file history's folders.
void removeMemoryFolder(MemoryHistory& memory, const std::string& path);

} // namespace kestrune
