// The Windows link saver: the shell's own link object makes the link's
// bytes, and they are written whole through a new temporary file moved over
// the target, as an internet shortcut (our own encoder's text,
// lnk/internet_shortcut.h) is.
//
// Text is of the form the saver was made for (platform/run_text.h): in the
// ANSI code page it hands the link object its text through IShellLinkA, as
// it always did, and the object converts it with the ANSI code page; in
// UTF-8 it converts the text to UTF-16 and hands it over through
// IShellLinkW, so that no character is lost to the code page.
#include <windows.h>
#include <objidl.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "lnk/internet_shortcut.h"
#include "lnk/shell_object.h"
#include "platform/link_saver.h"
#include "platform/system_parts.h"
#include "platform/win32/com_ref.h"
#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

// A path that does not fit the MAX_PATH buffer; the same code as the POSIX saver.
constexpr int32_t kFilenameTooLong = static_cast<int32_t>(0x800700CE);

// System.AppUserModel.ID and .PreventPinning.
constexpr PROPERTYKEY kAppUserModelId = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};
constexpr PROPERTYKEY kPreventPinning = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 9};

int32_t LastError() { return HRESULT_FROM_WIN32(GetLastError()); }

// Text of `form` up to its first zero character (where the text of the ANSI
// calls ends), in UTF-16.
std::wstring Widen(TextForm form, const std::string& text) {
  return WideFromText(form, std::string_view(text.c_str()));
}

// A path in text of `form` in a MAX_PATH buffer; false when it does not fit.
bool PathToBuffer(TextForm form, const std::string& path, WCHAR (&wide)[MAX_PATH]) {
  // MB_PRECOMPOSED is the ANSI conversion's flag as it always was; the UTF-8
  // conversion takes no such flag.
  const UINT code_page = CodePageOf(form);
  const DWORD flags = form == TextForm::kUtf8 ? 0 : MB_PRECOMPOSED;
  return MultiByteToWideChar(code_page, flags, path.c_str(), -1, wide, MAX_PATH) != 0;
}

// Asks the link to start elevated: the RunAsUser flag OR-ed into the flags
// the object already has. The shell writes the flag into the file's header
// itself; the saved bytes are never patched.
// Wine 8 answers S_OK to both calls but keeps nothing: GetFlags after
// SetFlags lacks the bit, and the saved file does not have it.
HRESULT SetRunAsUser(IUnknown* link) {
  ComRef<IShellLinkDataList> data;
  HRESULT hr = link->QueryInterface(IID_IShellLinkDataList, data.Put());
  if (FAILED(hr)) return hr;
  DWORD flags = 0;
  hr = data->GetFlags(&flags);
  if (FAILED(hr)) return hr;
  return data->SetFlags(flags | SLDF_RUNAS_USER);
}

// The taskbar's properties, through the link object's property store,
// committed before the link is saved (Windows writes them into the file's
// property store block on Save).
// Wine 8's link object has a stub property store: SetValue and Commit answer
// S_OK and keep nothing (GetValue answers E_NOTIMPL), so the save succeeds
// and the file holds neither property.
HRESULT SetAppUserModel(TextForm form, IUnknown* link, const LinkProperties& props) {
  ComRef<IPropertyStore> store;
  HRESULT hr = link->QueryInterface(IID_IPropertyStore, store.Put());
  if (FAILED(hr)) return hr;
  if (!props.app_user_model_id.empty()) {
    std::wstring id = Widen(form, props.app_user_model_id);
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_LPWSTR;
    value.pwszVal = id.data();  // copied by SetValue; nothing to free
    hr = store->SetValue(kAppUserModelId, value);
    if (FAILED(hr)) return hr;
  }
  if (props.prevent_pinning) {
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    hr = store->SetValue(kPreventPinning, value);
    if (FAILED(hr)) return hr;
  }
  return store->Commit();
}

// The temporary files a saver writes through, in the link's own folder:
// ".lw<process id>-<count>.tmp", the form the native build uses, so that a
// later run can tell a dead run's leftovers by the process id.
std::wstring TempFilePrefix() { return L"\\.lw" + std::to_wstring(GetCurrentProcessId()) + L"-"; }
std::atomic<unsigned> g_temp_count{0};

// The process id in `name` when it is a temporary file's name of that form;
// 0 otherwise.
DWORD TempFileProcess(const std::wstring& name) {
  if (name.size() <= 7 || name.compare(0, 3, L".lw") != 0 || name.compare(name.size() - 4, 4, L".tmp") != 0) {
    return 0;
  }
  const std::wstring middle = name.substr(3, name.size() - 7);
  const size_t dash = middle.find(L'-');
  if (dash == 0 || dash == std::wstring::npos || dash + 1 == middle.size() || dash > 9) return 0;
  for (size_t i = 0; i < middle.size(); ++i) {
    if (i != dash && (middle[i] < L'0' || middle[i] > L'9')) return 0;
  }
  DWORD pid = 0;
  for (size_t i = 0; i < dash; ++i) pid = pid * 10 + static_cast<DWORD>(middle[i] - L'0');
  return pid;
}

// True when no process `pid` runs any more.
bool ProcessGone(DWORD pid) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return gone;
}

// Removes from `folder` (a long-form path) the temporary files that runs
// killed while writing left: of that name form, plain files (never a
// reparse point), last written before this process began, of a process that
// is gone; as the native writer does, the first time a run writes there.
void RemoveDeadTempFiles(const std::wstring& folder) {
  static std::set<std::wstring> swept;
  if (!swept.insert(folder).second) return;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\.lw*.tmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    const DWORD pid = TempFileProcess(name);
    if (pid == 0 || pid == GetCurrentProcessId()) continue;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (CompareFileTime(&data.ftLastWriteTime, &created) >= 0) continue;
    if (ProcessGone(pid)) DeleteFileW((folder + L"\\" + name).c_str());
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// The form of a full path that no MAX_PATH limit applies to, so that the
// temporary file's longer name fits wherever the target's does.
std::wstring LongForm(const std::wstring& full) {
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Writes `bytes` at `path` whole or not at all: a new temporary file in the
// same folder, created new (never an entry that is there, a planted link
// included), written, flushed and its size checked, then moved over the
// target. The move renames the entry: a symbolic link or another name of a
// hard link at `path` is replaced, never written through (Wine 8 too: its
// MoveFileEx is a rename). A full disk or any other failure leaves the old
// file as it was. `path` is in text of `form`; Windows' own error codes.
int32_t WriteWhole(TextForm form, const std::string& bytes, const std::string& path) {
  WCHAR wide[MAX_PATH];
  if (!PathToBuffer(form, path, wide)) return kFilenameTooLong;  // too long for the buffer: nothing is written
  // The full path, with the trailing blanks and dots of its names dropped as
  // every Windows file function drops them.
  DWORD n = GetFullPathNameW(wide, 0, nullptr, nullptr);
  if (n == 0) return LastError();
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide, n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return LastError();
  full.resize(n);
  size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 == full.size()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  std::wstring target = LongForm(full);
  std::wstring folder = target.substr(0, target.find_last_of(L'\\'));

  // The shell does not write over a folder or a read-only file, and Windows'
  // move would refuse to; Wine's moves over a read-only file, so it is asked
  // here first.
  const DWORD old_attributes = GetFileAttributesW(target.c_str());
  if (old_attributes != INVALID_FILE_ATTRIBUTES &&
      (old_attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  }

  RemoveDeadTempFiles(folder);
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder + TempFilePrefix() + std::to_wstring(g_temp_count++) + L".tmp";
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;

  int32_t result = 0;
  for (size_t done = 0; done < bytes.size() && result == 0;) {
    DWORD wrote = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr)) {
      result = LastError();
    } else if (wrote == 0) {
      result = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    }
    done += wrote;
  }
  // What the disk holds, not what the cache took: a full disk may only say
  // so when the data goes out.
  if (result == 0 && !FlushFileBuffers(file)) result = LastError();
  LARGE_INTEGER size{};
  if (result == 0 && (!GetFileSizeEx(file, &size) || static_cast<uint64_t>(size.QuadPart) != bytes.size())) {
    result = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
  }
  // The attributes a user gave the old link (hidden, say) stay; the rest
  // of what it carried goes with it (see docs/architecture.md).
  if (result == 0 && old_attributes != INVALID_FILE_ATTRIBUTES) {
    const DWORD kept = old_attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (kept != 0) {
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = kept;
      SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
  }
  if (!CloseHandle(file) && result == 0) result = LastError();
  if (result == 0 && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) result = LastError();
  if (result != 0) DeleteFileW(temp.c_str());
  return result;
}

// The bytes `link` saves through its IPersistStream, in `bytes`.
HRESULT SaveToMemory(IUnknown* link, std::string& bytes) {
  ComRef<IPersistStream> persist;
  HRESULT hr = link->QueryInterface(IID_IPersistStream, persist.Put());
  if (FAILED(hr)) return hr;
  ComRef<IStream> stream;
  hr = CreateStreamOnHGlobal(nullptr, TRUE, reinterpret_cast<IStream**>(stream.Put()));
  if (FAILED(hr)) return hr;
  hr = persist->Save(stream.get(), TRUE);
  if (FAILED(hr)) return hr;
  ULARGE_INTEGER end{};
  hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end);
  if (FAILED(hr)) return hr;
  HGLOBAL memory = nullptr;
  hr = GetHGlobalFromStream(stream.get(), &memory);
  if (FAILED(hr)) return hr;
  const void* data = GlobalLock(memory);
  if (data == nullptr) return E_OUTOFMEMORY;
  bytes.assign(static_cast<const char*>(data), static_cast<size_t>(end.QuadPart));
  GlobalUnlock(memory);
  return S_OK;
}

// The ID list the shell gives the shell object `parsing_name` ("::{CLSID}"),
// parsed by the desktop as Explorer parses a name typed into its address bar;
// freed by the caller with CoTaskMemFree.
HRESULT ParseShellObject(const std::string& parsing_name, PIDLIST_ABSOLUTE* id_list) {
  *id_list = nullptr;
  const std::wstring wide(parsing_name.begin(), parsing_name.end());  // plain ASCII
  return SHParseDisplayName(wide.c_str(), nullptr, id_list, 0, nullptr);
}

// Every property is set whatever it holds (empty text as "", never NULL);
// the setters' results do not decide anything (SetPath answers S_FALSE for a
// target that does not exist on this machine). `text` gives a property's text
// in the form the interface takes. A shell object's target is its ID list
// (`id_list`, not null), which takes SetPath's place.
template <typename Link, typename Text>
void SetProperties(Link* link, const LinkProperties& props, PCIDLIST_ABSOLUTE id_list, Text text) {
  link->SetArguments(text(props.arguments).c_str());
  link->SetShowCmd(props.show_command);
  link->SetWorkingDirectory(text(props.working_directory).c_str());
  if (id_list != nullptr) {
    link->SetIDList(id_list);
  } else {
    link->SetPath(text(props.target).c_str());
  }
  link->SetDescription(text(props.description).c_str());
  link->SetHotkey(props.hotkey);
  link->SetIconLocation(text(props.icon_path).c_str(), props.icon_index);
}

class Win32LinkSaver : public LinkSaver {
 public:
  explicit Win32LinkSaver(TextForm form) : form_(form) {}

  int32_t Save(const LinkProperties& props, const std::string& link_path) override {
    std::string bytes;
    const HRESULT hr = MakeLinkBytes(props, bytes);
    if (FAILED(hr)) return hr;
    WCHAR wide[MAX_PATH];
    if (!PathToBuffer(form_, link_path, wide)) return kFilenameTooLong;  // too long for the buffer: nothing is written
    // The link object saves into memory, and the bytes go to disk through a
    // temporary file as an internet shortcut's do: the object's own file
    // save would open the name in place, through whatever entry is there,
    // and a full disk would leave half a link where the old one was. Its
    // stream save gives the same bytes (the object's file save calls it),
    // so a link is the one it always was.
    return WriteWhole(form_, bytes, link_path);
  }

  int32_t SaveInternetShortcut(const LinkProperties& props, const std::string& path) override {
    return WriteWhole(form_, InternetShortcutBytes(props), path);
  }

  std::optional<std::string> SavedBytes(const LinkProperties& props, bool internet_shortcut) override {
    if (internet_shortcut) return InternetShortcutBytes(props);
    std::string bytes;
    if (FAILED(MakeLinkBytes(props, bytes))) return std::nullopt;
    return bytes;
  }

 private:
  // Our encoder takes UTF-8 as UTF-8 and other text as Windows-1252, so an
  // ANSI run's text goes in converted from its own code page: the file then
  // says what the job said whatever that code page is.
  std::string InternetShortcutBytes(const LinkProperties& props) const {
    if (form_ == TextForm::kUtf8) return lnk::EncodeInternetShortcut(props);
    LinkProperties utf8 = props;
    for (std::string LinkProperties::*field : {&LinkProperties::target, &LinkProperties::icon_path}) {
      utf8.*field = NarrowFrom(CP_UTF8, WideFrom(CP_ACP, props.*field));
    }
    return lnk::EncodeInternetShortcut(utf8);
  }

  // The bytes of the link object made for `props`, as its stream save gives
  // them: what Save writes, and what check mode compares with the file there.
  HRESULT MakeLinkBytes(const LinkProperties& props, std::string& bytes) {
    // A shell object ("::{CLSID}", or the same after "shell:", which Wine's
    // parser does not take) is named by the ID list the shell parses from
    // it; whatever the shell answers for a class it does not know is the
    // save's answer, before anything is written.
    PIDLIST_ABSOLUTE id_list = nullptr;
    const lnk::ShellObjectName shell = lnk::ParseShellObjectName(props.target);
    if (shell.kind == lnk::ShellObjectName::kMalformed) return E_INVALIDARG;
    if (shell.kind == lnk::ShellObjectName::kClassId) {
      const HRESULT parsed = ParseShellObject(lnk::ShellObjectTarget(shell.clsid), &id_list);
      if (FAILED(parsed)) return parsed;
      if (id_list == nullptr) return E_FAIL;
    }
    const HRESULT hr = LinkObjectBytes(props, id_list, bytes);
    CoTaskMemFree(id_list);
    return hr;
  }

  // The link object made, given `props` (and `id_list` for a shell object's
  // target, else null), saved into `bytes`.
  HRESULT LinkObjectBytes(const LinkProperties& props, PCIDLIST_ABSOLUTE id_list, std::string& bytes) {
    // The references are released on every path, in the reverse order of
    // their making.
    ComRef<IUnknown> link;
    HRESULT hr;
    if (form_ == TextForm::kUtf8) {
      ComRef<IShellLinkW> wide;
      hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, wide.Put());
      if (FAILED(hr)) return hr;
      SetProperties(wide.get(), props, id_list, [this](const std::string& text) { return Widen(form_, text); });
      hr = wide->QueryInterface(IID_IUnknown, link.Put());
    } else {
      ComRef<IShellLinkA> ansi;
      hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, ansi.Put());
      if (FAILED(hr)) return hr;
      SetProperties(ansi.get(), props, id_list, [](const std::string& text) -> const std::string& { return text; });
      hr = ansi->QueryInterface(IID_IUnknown, link.Put());
    }
    if (FAILED(hr)) return hr;

    // The properties beyond the IShellLink setters are asked for only when set, so a
    // link without them is made exactly as before; a refusal fails the save
    // before anything is written.
    if (props.run_as_admin) {
      hr = SetRunAsUser(link.get());
      if (FAILED(hr)) return hr;
    }
    if (!props.app_user_model_id.empty() || props.prevent_pinning) {
      hr = SetAppUserModel(form_, link.get(), props);
      if (FAILED(hr)) return hr;
    }
    return SaveToMemory(link.get(), bytes);
  }

  const TextForm form_;
};

}  // namespace

LinkSaver* NewSystemLinkSaver(TextForm form) { return new Win32LinkSaver(form); }

}  // namespace lw
