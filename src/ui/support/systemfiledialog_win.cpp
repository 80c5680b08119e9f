/*
 * Shows the Windows open or save dialog through COM and returns the chosen file's path. askForFile
 * counts one more COM use on the calling thread, creates the dialog, and sets its file types,
 * default extension, options, start folder and name. It disables the other listed windows while
 * the dialog is shown, then reads the result as a file-system path. Releaser holds each COM
 * interface so that its Release runs when its block ends, before COM is uninitialised.
 */
#include "systemfiledialog.h"

#include <windows.h>
#include <shobjidl.h>

namespace systemdialog {

namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
struct Releaser {
    T *p = nullptr;
    // A null p, as after a failed creation, is skipped, so one Releaser serves whether or not the
    // interface was obtained.
    ~Releaser()
    {
        if (p)
            p->Release();
    }
};

// The name-and-patterns pair IFileDialog::SetFileTypes takes, as the method declares it.
template <typename Dialog, typename Filter>
Filter filterOf(HRESULT (STDMETHODCALLTYPE Dialog::*)(UINT, const Filter *));
using FileTypeFilter = decltype(filterOf(&IFileDialog::SetFileTypes));

} // namespace

std::wstring askForFile(void *owner, const std::vector<void *> &otherWindows, bool save, const std::vector<FileType> &types,
                        const std::wstring &defaultExtension, const std::wstring &folder,
                        const std::wstring &fileName)
{
    // The toolkit has initialised COM on this thread already; this only counts one more use.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring chosen;
    {
        // This block ends the dialog's and shell items' Releasers before the CoUninitialize below
        // runs.
        Releaser<IFileDialog> dialog;
        const HRESULT made =
            save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                    reinterpret_cast<void **>(&dialog.p))
                 : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                    reinterpret_cast<void **>(&dialog.p));
        if (SUCCEEDED(made) && dialog.p) {
            // Each filter points into the strings held in types, so types must stay unchanged
            // while the dialog uses them.
            std::vector<FileTypeFilter> filters;
            filters.reserve(types.size());
            for (const FileType &type : types)
                filters.push_back({type.name.c_str(), type.patterns.c_str()});
            if (!filters.empty()) {
                dialog.p->SetFileTypes(UINT(filters.size()), filters.data());
                // The index is one-based: 1 selects the first entry of types.
                dialog.p->SetFileTypeIndex(1);
            }
            if (!defaultExtension.empty())
                dialog.p->SetDefaultExtension(defaultExtension.c_str());
            FILEOPENDIALOGOPTIONS options = 0;
            dialog.p->GetOptions(&options);
            // FOS_FORCEFILESYSTEM limits choices to file-system items, so SIGDN_FILESYSPATH below
            // yields a path; FOS_NOCHANGEDIR leaves the process's current directory as it was.
            options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_DONTADDTORECENT | FOS_PATHMUSTEXIST;
            options |= save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST;
            dialog.p->SetOptions(options);
            if (!folder.empty()) {
                Releaser<IShellItem> start;
                // When folder cannot be turned into a shell item, the dialog opens in a folder of
                // the system's choosing.
                if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                                          reinterpret_cast<void **>(&start.p))))
                    dialog.p->SetFolder(start.p);
            }
            if (!fileName.empty())
                dialog.p->SetFileName(fileName.c_str());
            // The dialog disables its owner itself; the program's other windows wait as well.
            std::vector<HWND> held;
            for (void *window : otherWindows) {
                const HWND hwnd = static_cast<HWND>(window);
                // Windows already disabled are left alone, so only those disabled here are enabled
                // again afterwards.
                if (hwnd && hwnd != owner && IsWindowEnabled(hwnd)) {
                    EnableWindow(hwnd, FALSE);
                    held.push_back(hwnd);
                }
            }
            // Cancelling makes Show fail, which leaves chosen empty.
            const HRESULT shown = dialog.p->Show(static_cast<HWND>(owner));
            for (const HWND hwnd : held)
                EnableWindow(hwnd, TRUE);
            if (SUCCEEDED(shown)) {
                Releaser<IShellItem> result;
                PWSTR path = nullptr;
                if (SUCCEEDED(dialog.p->GetResult(&result.p)) && result.p &&
                    SUCCEEDED(result.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                    // The shell allocates path; it is copied into chosen before CoTaskMemFree
                    // releases it.
                    chosen = path;
                    CoTaskMemFree(path);
                }
            }
        }
    }
    // S_FALSE, returned when COM was already initialised, also counts as success and is balanced
    // here; a failed call gets no CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return chosen;
}

} // namespace systemdialog
