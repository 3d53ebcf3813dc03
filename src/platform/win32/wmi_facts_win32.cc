// WMI through the scripting locator, late-bound through IDispatch as a
// script would do it. Every property read is an Invoke with
// DISPATCH_METHOD | DISPATCH_PROPERTYGET: some implementations (Wine's among
// them) answer DISPATCH_PROPERTYGET alone with E_NOTIMPL.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system_parts.h"
#include "platform/wmi_facts.h"

namespace lw {
namespace {

// SWbemLocator and its ISWbemLocator interface.
const CLSID kClsidSWbemLocator = {
    0x76A64158, 0xCB41, 0x11D1, {0x8B, 0x02, 0x00, 0x60, 0x08, 0x06, 0xD9, 0xB6}};
const IID kIidISWbemLocator = {
    0x76A6415B, 0xCB41, 0x11D1, {0x8B, 0x02, 0x00, 0x60, 0x08, 0x06, 0xD9, 0xB6}};

// Carries a failed HRESULT out of the helpers below as an exception, so that
// WmiQueryPropertyValues has one place where any COM failure becomes an empty answer.
struct ComFailure : std::runtime_error {
  explicit ComFailure(HRESULT hr) : std::runtime_error("COM call failed"), result(hr) {}
  HRESULT result;
};

// Only failure codes throw. Success codes other than S_OK, such as S_FALSE, pass, and the
// enumeration loop relies on that.
void Check(HRESULT hr) {
  if (FAILED(hr)) throw ComFailure(hr);
}

// Owns one interface pointer.
template <typename T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller already holds, without an AddRef; the destructor gives it
  // back.
  explicit Ref(T* p) : p_(p) {}
  ~Ref() {
    if (p_) p_->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  // For calls that return an interface through an out parameter. It overwrites the pointer without
  // releasing it, so use it only on a Ref that is still empty.
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Owns one VARIANT.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  ~Variant() { VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &v_; }
  const VARIANT& operator*() const { return v_; }

  // Text, Long and NoObject fill raw VARIANTs in an argument list. Those have no destructor to
  // clear them, so the list must reach Invoke or InvokeId, which clears it. The string is copied,
  // so a temporary may be passed.
  static void Text(VARIANT* v, const wchar_t* text) {
    VariantInit(v);
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocString(text);
  }
  static void Long(VARIANT* v, LONG value) {
    VariantInit(v);
    v->vt = VT_I4;
    v->lVal = value;
  }
  static void NoObject(VARIANT* v) {
    VariantInit(v);
    v->vt = VT_DISPATCH;
    v->pdispVal = nullptr;
  }

 private:
  VARIANT v_;
};

// Converts in two calls, one to measure and one to fill. Empty text returns early because
// MultiByteToWideChar treats a length of zero as an error.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}

std::string Ansi(const wchar_t* text, UINT length) {
  if (!text || length == 0) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), s.data(), n, nullptr, nullptr);
  // Cuts at the first NUL, since a BSTR may hold embedded ones. Without any NUL, find gives npos
  // and the whole text is kept.
  return s.substr(0, s.find('\0'));
}

// Invokes member `dispid` of `object`; `args` are in the call's order (the
// call itself wants them last to first). The arguments are cleared.
void InvokeId(IDispatch* object, DISPID dispid, std::vector<VARIANT>& args, VARIANT* result) {
  // These are bitwise copies that share their strings and objects with `args`. Only one of the two
  // lists may be cleared, or each BSTR would be freed twice.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                       static_cast<UINT>(reversed.size()), 0};
  HRESULT hr = object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT,
                              DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result, nullptr,
                              nullptr);
  // Clearing comes before the result is checked, so a failed call releases its arguments as well.
  for (VARIANT& v : args) VariantClear(&v);
  Check(hr);
}

// Looks the name up first and then calls by its id. The arguments are cleared on both paths: here
// when the lookup fails, otherwise in InvokeId.
void Invoke(IDispatch* object, const wchar_t* name, std::vector<VARIANT>& args, VARIANT* result) {
  DISPID dispid = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
  if (FAILED(hr)) {
    for (VARIANT& v : args) VariantClear(&v);
    throw ComFailure(hr);
  }
  InvokeId(object, dispid, args, result);
}

// The object a call returned, as IDispatch (owned by the caller).
IDispatch* TakeObject(const VARIANT& v) {
  if (v.vt != VT_DISPATCH || !v.pdispVal) throw ComFailure(E_NOINTERFACE);
  // The VARIANT keeps its own reference and drops it when cleared. The extra one taken here lets
  // the object outlive it.
  v.pdispVal->AddRef();
  return v.pdispVal;
}

// Takes the list by value, so callers move theirs in and keep no VARIANTs that have already been
// cleared. The returned pointer carries one reference and belongs in a Ref at once.
IDispatch* CallForObject(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args) {
  Variant result;
  Invoke(object, name, args, result.get());
  return TakeObject(*result);
}

// The object set of WQL `wql` in root\cimv2 on `server` (empty: this
// computer), through the locator and a connection, which are released when
// it is made; throws ComFailure.
IDispatch* ExecQuery(const std::string& server, const std::string& wql) {
  Ref<IDispatch> locator;
  Check(CoCreateInstance(kClsidSWbemLocator, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                         kIidISWbemLocator, reinterpret_cast<void**>(locator.Out())));

  std::vector<VARIANT> connect(8);
  Variant::Text(&connect[0], Wide(server).c_str());
  Variant::Text(&connect[1], L"root\\cimv2");
  Variant::Text(&connect[2], L"");  // user
  Variant::Text(&connect[3], L"");  // password
  Variant::Text(&connect[4], L"");  // locale
  Variant::Text(&connect[5], L"");  // authority
  Variant::Long(&connect[6], 0);    // security flags
  Variant::NoObject(&connect[7]);   // no named-value context
  Ref<IDispatch> services(CallForObject(locator.get(), L"ConnectServer", std::move(connect)));

  std::vector<VARIANT> query(4);
  Variant::Text(&query[0], Wide(wql).c_str());
  Variant::Text(&query[1], L"WQL");
  Variant::Long(&query[2], 0);
  Variant::NoObject(&query[3]);
  return CallForObject(services.get(), L"ExecQuery", std::move(query));
}

// The object set's enumerator (owned by the caller); throws ComFailure.
IEnumVARIANT* Enumerate(IDispatch* set) {
  Variant enum_holder;
  std::vector<VARIANT> none;
  InvokeId(set, DISPID_NEWENUM, none, enum_holder.get());
  const VARIANT& holder = *enum_holder;
  IUnknown* unknown = holder.vt == VT_UNKNOWN    ? holder.punkVal
                      : holder.vt == VT_DISPATCH ? holder.pdispVal
                                                 : nullptr;
  if (!unknown) throw ComFailure(E_NOINTERFACE);
  IEnumVARIANT* items = nullptr;
  Check(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)));
  return items;
}

// One property of every object of a class, through the locator, a
// connection, the query and the object set's enumerator, each released
// before the call returns.
std::optional<std::vector<std::optional<std::string>>> WmiQueryPropertyValues(
    const std::string& server, const std::string& class_name, const std::string& property) {
  try {
    Ref<IDispatch> set(ExecQuery(server, "SELECT * FROM " + class_name));
    Ref<IEnumVARIANT> items(Enumerate(set.get()));

    const std::wstring wide_property = Wide(property);
    std::vector<std::optional<std::string>> values;
    for (;;) {
      Variant item;
      ULONG fetched = 0;
      HRESULT hr = items->Next(1, item.get(), &fetched);
      if (hr != S_OK) {
        Check(hr);
        break;
      }
      Ref<IDispatch> object(TakeObject(*item));
      Ref<IDispatch> properties(CallForObject(object.get(), L"Properties_", {}));
      std::vector<VARIANT> item_args(2);
      Variant::Text(&item_args[0], wide_property.c_str());
      Variant::Long(&item_args[1], 0);
      Ref<IDispatch> prop(CallForObject(properties.get(), L"Item", std::move(item_args)));
      Variant value;
      std::vector<VARIANT> no_args;
      Invoke(prop.get(), L"Value", no_args, value.get());
      if (value.get()->vt == VT_NULL) {
        values.push_back(std::nullopt);
        continue;
      }
      Variant text;
      Check(VariantChangeType(text.get(), value.get(), 0, VT_BSTR));
      values.push_back(Ansi(text.get()->bstrVal, SysStringLen(text.get()->bstrVal)));
    }
    return values;
  } catch (const ComFailure&) {
    return std::nullopt;
  }
}

class Win32WmiFacts : public WmiFacts {
 public:
  std::optional<std::vector<std::optional<std::string>>> WmiPropertyValues(
      const std::string& server, const std::string& class_name,
      const std::string& property) override {
    return WmiQueryPropertyValues(server, class_name, property);
  }

  bool HasWmi() override { return true; }

  std::optional<bool> WmiQueryHasRow(const std::string& query) override {
    try {
      Ref<IDispatch> set(ExecQuery("", query));
      Ref<IEnumVARIANT> items(Enumerate(set.get()));
      Variant item;
      ULONG fetched = 0;
      const HRESULT hr = items->Next(1, item.get(), &fetched);
      Check(hr);
      return hr == S_OK && fetched == 1;
    } catch (const ComFailure&) {
      return std::nullopt;
    }
  }
};

}  // namespace

// The caller owns the returned object and may delete it through WmiFacts, whose destructor is
// virtual.
WmiFacts* NewSystemWmiFacts() { return new Win32WmiFacts; }

}  // namespace lw
