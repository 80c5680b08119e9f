#pragma once
// The system's own file dialog of Windows, used there in place of the toolkit's, which would
// remember its folders and view in the registry. Plain Windows types only.
#include <string>
#include <vector>

namespace systemdialog {

struct FileType {
    std::wstring name;     // "Excel 工作簿"
    std::wstring patterns; // "*.xls;*.xlsx"
};

// Shows the dialog modal to owner (a window handle, or null), with the program's other windows
// (otherWindows) taking no input meanwhile either, and returns the chosen file's full path; empty when cancelled or when the dialog could not be shown. An open dialog accepts only
// an existing file; a save dialog asks before replacing one. The dialog starts in folder and
// offers fileName (either may be empty); defaultExtension ("xlsx", no dot) is added to a name
// typed without one. Nothing is added to the recent documents.
std::wstring askForFile(void *owner, const std::vector<void *> &otherWindows, bool save, const std::vector<FileType> &types,
                        const std::wstring &defaultExtension, const std::wstring &folder,
                        const std::wstring &fileName);

} // namespace systemdialog
