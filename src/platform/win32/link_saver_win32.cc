// The Windows link saver: the shell's own link object writes the file.
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdint>
#include <string>

#include "platform/link_saver.h"
#include "platform/system_parts.h"
#include "platform/win32/com_ref.h"

namespace lw {
namespace {

// A path that does not fit the MAX_PATH buffer; the same code as the POSIX saver.
constexpr int32_t kFilenameTooLong = static_cast<int32_t>(0x800700CE);

class Win32LinkSaver : public LinkSaver {
 public:
  int32_t Save(const LinkProperties& props, const std::string& link_path) override {
    // Both references are released on every path, in the reverse order of
    // their making.
    ComRef<IShellLinkA> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  link.Put());
    if (FAILED(hr)) return hr;

    // Every property is set whatever it holds (empty text as "", never NULL);
    // the setters' results do not decide anything (SetPath answers S_FALSE
    // for a target that does not exist on this machine).
    link->SetArguments(props.arguments.c_str());
    link->SetShowCmd(props.show_command);
    link->SetWorkingDirectory(props.working_directory.c_str());
    link->SetPath(props.target.c_str());
    link->SetDescription(props.description.c_str());
    link->SetHotkey(props.hotkey);
    link->SetIconLocation(props.icon_path.c_str(), props.icon_index);

    ComRef<IPersistFile> file;
    hr = link->QueryInterface(IID_IPersistFile, file.Put());
    if (FAILED(hr)) return hr;

    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, link_path.c_str(), -1, wide, MAX_PATH) == 0) {
      return kFilenameTooLong;  // too long for the buffer: nothing is written
    }
    return file->Save(wide, TRUE);
  }
};

}  // namespace

LinkSaver* NewSystemLinkSaver() { return new Win32LinkSaver(); }

}  // namespace lw
