#include "jobs/preference_import.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/ascii_case.h"
#include "ini/ini_limits.h"
#include "jobs/hot_key.h"
#include "jobs/job_keys.h"
#include "lnk/shell_object.h"
#include "platform/file_system.h"
#include "platform/run_text.h"

namespace lw {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && SameName(text.substr(text.size() - end.size()), end);
}

// --- the policy's variables ------------------------------------------------------

// Where a text goes: into the link (a variable of the system's environment is
// then kept for the machine that opens the link, %<NAME>%), or to the run
// itself (a path it opens, a condition it tests: the run expands %NAME%).
enum class Field { kLink, kRun };

// The variables the preferences define on top of the environment, with the
// token that names the same thing; empty where the job has none. The names
// compare without regard to letter case, as the preferences read them.
struct PolicyVariable {
  std::string_view name;
  std::string_view token;
};
constexpr PolicyVariable kPolicyVariables[] = {
    {"AppDataDir", "#APPDATA#"},
    {"BinaryComputerSid", ""},
    {"BinaryUserSid", ""},
    {"CommonAppdataDir", ""},
    {"CommonDesktopDir", "#COMMONDESKTOP#"},
    {"CommonFavoritesDir", "#COMMONFAVORITES#"},
    {"CommonProgramFilesDir", "#COMMONFILES#"},
    // The all-users Programs folder is the Programs folder of the all-users
    // Start menu wherever Windows keeps it by default.
    {"CommonProgramsDir", "#COMMONSTARTMENU#\\Programs"},
    {"CommonStartMenuDir", "#COMMONSTARTMENU#"},
    {"CommonStartUpDir", "#COMMONSTARTUP#"},
    {"ComputerName", "#COMPUTERNAME#"},
    {"CurrentProcessId", ""},
    {"CurrentThreadId", ""},
    {"DateTime", ""},
    {"DateTimeEx", ""},
    {"DesktopDir", "#DESKTOP#"},
    {"DomainName", ""},
    {"FavoritesDir", "#FAVORITES#"},
    {"GphPath", ""},
    {"GptPath", ""},
    {"GroupPolicyVersion", ""},
    {"LastError", ""},
    {"LastErrorText", ""},
    {"LdapComputerSid", ""},
    {"LdapUserSid", ""},
    {"LocalTime", ""},
    {"LocalTimeEx", ""},
    {"LogonDomain", "#DOMAIN#"},
    {"LogonServer", ""},
    {"LogonUser", "#USERNAME#"},
    {"LogonUserSid", ""},
    {"MacAddress", ""},
    {"MyDocumentsDir", "#PERSONAL#"},
    {"NetPlacesDir", ""},
    {"OsVersion", ""},
    {"ProgramFilesDir", "#PROGRAMFILES#"},
    {"ProgramsDir", "#PROGRAMS#"},
    {"RecentDocumentsDir", "#RECENT#"},
    {"ResultCode", ""},
    {"ResultText", ""},
    {"ReversedComputerSid", ""},
    {"ReversedUserSid", ""},
    {"SendToDir", "#SENDTO#"},
    {"StartMenuDir", "#STARTMENU#"},
    {"StartUpDir", "#STARTUP#"},
    {"SystemDir", "#WINSYSDIR#"},
    {"TempDir", "#WINTEMPDIR#"},
    {"TimeStamp", ""},
    {"TraceFile", ""},
    {"WindowsDir", "#WINDIR#"},
};

const PolicyVariable* FindPolicyVariable(std::string_view name) {
  for (const PolicyVariable& v : kPolicyVariables) {
    if (SameName(v.name, name)) return &v;
  }
  return nullptr;
}

bool IsVariableName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '(' || c == ')' || c == '.' || c == '-';
  });
}

// `text` with the policy's variables put as tokens and the environment's as
// the field needs them; `unknown` gets the policy's variables the job has no
// counterpart for, which stay as written.
std::string Translate(const std::string& text, Field field, std::vector<std::string>& unknown) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    const size_t close = text.find('%', i + 1);
    const std::string_view name =
        close == std::string::npos ? std::string_view() : std::string_view(text).substr(i + 1, close - i - 1);
    if (!IsVariableName(name)) {
      out += '%';
      ++i;
      continue;
    }
    if (const PolicyVariable* v = FindPolicyVariable(name)) {
      if (!v->token.empty()) {
        out += v->token;
      } else {
        out += text.substr(i, close - i + 1);
        const std::string written = "%" + std::string(v->name) + "%";
        if (std::find(unknown.begin(), unknown.end(), written) == unknown.end()) unknown.push_back(written);
      }
    } else if (field == Field::kLink) {
      out += "%<" + std::string(name) + ">%";
    } else {
      out += "%" + std::string(name) + "%";
    }
    i = close + 1;
  }
  return out;
}

// --- one line each ------------------------------------------------------------------

// A text as one comment line can hold it: control characters (line breaks
// above all, which would let a name start a section of its own) as \xNN.
std::string CommentText(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// A value as the job file must hold it to read back exactly (the lookup
// trims blanks and drops one pair of matching quotes); nullopt, with `why`,
// for what no job file can hold.
std::optional<std::string> JobValue(const std::string& value, std::string& why) {
  if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    why = "a value holds a line break";
    return std::nullopt;
  }
  const bool blank_at_end = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                               value.back() == ' ' || value.back() == '\t');
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  std::string out = blank_at_end || quoted ? "\"" + value + "\"" : value;
  if (out.size() > ini::kMaxValue) {
    why = "a value is longer than the 2047 characters a job file holds";
    return std::nullopt;
  }
  return out;
}

// An element as XML on one line, for a comment that keeps what the job
// cannot say.
std::string ElementXml(const XmlElement& element) {
  auto escape = [](const std::string& value) {
    std::string out;
    for (char c : value) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
      }
    }
    return out;
  };
  std::string out = "<" + element.name;
  for (const auto& [name, value] : element.attributes) out += " " + name + "=\"" + escape(value) + "\"";
  if (element.children.empty()) return CommentText(out + "/>");
  out += ">";
  for (const XmlElement& child : element.children) out += ElementXml(child);
  return CommentText(out + "</" + element.name + ">");
}

// --- targeting ------------------------------------------------------------------------

// One condition a filter comes to, as the job's keys say it.
struct Clause {
  // kAny: an OnlyIfAny list, `text` its value.
  enum Kind { kMemberOf, kNotMemberOf, kExists, kNotExists, kTextIs, kTextIsNot, kRegistry, kWmi, kAny } kind;
  std::string text;                   // kTextIs/kTextIsNot: what is tested; kExists: the path
  std::vector<std::string> patterns;  // the ";" list: groups or patterns
  // The text is made of names that can never hold "|" (a computer's or a
  // user's), so two such tests can be said as one.
  bool names_only = false;
};

Clause Negated(Clause c) {
  switch (c.kind) {
    case Clause::kMemberOf: c.kind = Clause::kNotMemberOf; break;
    case Clause::kNotMemberOf: c.kind = Clause::kMemberOf; break;
    case Clause::kExists: c.kind = Clause::kNotExists; break;
    case Clause::kNotExists: c.kind = Clause::kExists; break;
    case Clause::kTextIs: c.kind = Clause::kTextIsNot; break;
    case Clause::kTextIsNot: c.kind = Clause::kTextIs; break;
    case Clause::kRegistry:
    case Clause::kWmi:
    case Clause::kAny:
      break;  // never negated: FilterOf says those otherwise first
  }
  return c;
}

// A conjunction of clauses, or why the filters cannot be said.
struct Targeting {
  std::vector<Clause> clauses;
  std::string why;  // not empty: cannot be said
};

Targeting Cannot(std::string why) { return {{}, std::move(why)}; }

bool On(const XmlElement& e, std::string_view attribute) { return e.Attribute(attribute).value_or("0") == "1"; }

bool HasAny(const std::string& text, std::string_view chars) { return text.find_first_of(chars) != std::string::npos; }

Targeting FiltersOf(const std::vector<XmlElement>& filters, std::vector<std::string>& unknown, int depth);

// "KEY=VALUE" of a clause that is one key (every kind; an OnlyIfAny list is
// its items as they are).
std::string ClauseText(const Clause& c);

// A clause as an item of an OnlyIfAny list; empty when it cannot be one
// (its value holds the " OR " that joins the items).
std::string AnyItem(const Clause& c) {
  const std::string text = ClauseText(c);
  return c.kind != Clause::kAny && text.find(" OR ") != std::string::npos ? std::string() : text;
}

// The negation of a test that has no opposite key: a one-item OnlyIfAny.
Targeting NotAny(const Clause& c) {
  const std::string item = AnyItem(c);
  if (item.empty()) return Cannot("a negated test whose value holds \" OR \"");
  return {{Clause{Clause::kAny, "NOT " + item, {}}}, {}};
}

// The products an OS filter names that the OS tokens tell apart exactly:
// the version number, and where client and server share it, whether the
// edition is a server's (every server EditionID starts "Server").
struct OsProduct {
  const char* name;     // the filter's version attribute
  const char* version;  // #OSVERSION#
  enum Role { kEither, kClient, kServer } role;
};

constexpr OsProduct kOsProducts[] = {
    {"XP", "5.1", OsProduct::kEither},  // no server was ever 5.1
    {"VISTA", "6.0", OsProduct::kClient},
    {"2K3", "5.2", OsProduct::kServer},  // 5.2 is also XP x64, whose edition is no server's
};

// An OS filter as tests of the OS tokens, its "not" applied. Only a product
// of the table above, of any type, edition and service pack ("NE"), is said:
// anything narrower the tokens cannot tell, and saying less would widen it.
Targeting OsFilterOf(const XmlElement& f) {
  const std::string version = f.Attribute("version").value_or("");
  if (!SameName(f.Attribute("class").value_or("NT"), "NT")) return Cannot("an OS filter of a class other than NT");
  for (const char* narrower : {"type", "edition", "sp"}) {
    if (!SameName(f.Attribute(narrower).value_or("NE"), "NE")) {
      return Cannot(std::string("an OS filter of one ") + narrower + ", which the OS tokens cannot tell");
    }
  }
  const OsProduct* product = nullptr;
  for (const OsProduct& p : kOsProducts) {
    if (SameName(version, p.name)) product = &p;
  }
  if (product == nullptr) return Cannot("an OS filter of " + CommentText(version) + ", which the OS tokens cannot tell");
  Targeting t;
  switch (product->role) {
    case OsProduct::kEither:
      t.clauses.push_back({Clause::kTextIs, "#OSVERSION#", {product->version}, true});
      break;
    case OsProduct::kServer:
      t.clauses.push_back({Clause::kTextIs, "#OSVERSION#|#OSEDITION#", {std::string(product->version) + "|Server*"},
                           true});
      break;
    case OsProduct::kClient:
      t.clauses.push_back({Clause::kTextIs, "#OSVERSION#", {product->version}, true});
      t.clauses.push_back({Clause::kTextIsNot, "#OSEDITION#", {"Server*"}});
      break;
  }
  if (!On(f, "not")) return t;
  // Not (version and edition) has no one key: the alternatives as a list.
  if (t.clauses.size() == 1) {
    t.clauses.front() = Negated(t.clauses.front());
    return t;
  }
  return {{Clause{Clause::kAny, ClauseText(Negated(t.clauses[0])) + " OR " + ClauseText(Negated(t.clauses[1])), {}}},
          {}};
}

// One filter, its own "not" applied.
Targeting FilterOf(const XmlElement& f, std::vector<std::string>& unknown, int depth) {
  Targeting t;
  const std::string kind = f.name;
  const std::string name = f.Attribute("name").value_or("");
  if (kind == "FilterCollection") {
    t = FiltersOf(f.children, unknown, depth + 1);
    if (!t.why.empty() || !On(f, "not")) return t;
    if (t.clauses.size() != 1) return Cannot("a collection of several filters negated as a whole");
    if (t.clauses.front().kind == Clause::kAny) return Cannot("a collection of alternatives negated as a whole");
    const Clause only = t.clauses.front();
    if (only.kind == Clause::kRegistry || only.kind == Clause::kWmi) return NotAny(only);
    t.clauses.front() = Negated(only);
    return t;
  }
  if (kind == "FilterGroup") {
    if (f.Attribute("userContext").value_or("1") == "0") {
      return Cannot("a group of the computer's rather than the user's");
    }
    const std::string sid = f.Attribute("sid").value_or("");
    if (name.empty() && sid.empty()) return Cannot("a group filter without a group");
    if (HasAny(name + sid, ";*?")) return Cannot("a group name with ; * or ?");
    Clause c{Clause::kMemberOf, {}, {}};
    if (!name.empty()) c.patterns.push_back(name);
    if (!sid.empty()) c.patterns.push_back(sid);
    t.clauses.push_back(std::move(c));
  } else if (kind == "FilterComputer") {
    const std::string type = f.Attribute("type").value_or("NETBIOS");
    if (!SameName(type, "NETBIOS")) return Cannot("a computer's DNS name, for which the job has no token");
    if (name.empty() || HasAny(name, ";|")) return Cannot("a computer name that is empty or holds ; or |");
    t.clauses.push_back({Clause::kTextIs, "#COMPUTERNAME#", {name}, true});
  } else if (kind == "FilterUser") {
    if (name.empty()) return Cannot("a user named by SID alone, for which the job has no token");
    if (HasAny(name, ";|")) return Cannot("a user name that holds ; or |");
    const bool with_domain = name.find('\\') != std::string::npos;
    t.clauses.push_back({Clause::kTextIs, with_domain ? "#DOMAIN#\\#USERNAME#" : "#USERNAME#", {name}, true});
  } else if (kind == "FilterFile") {
    const std::string type = f.Attribute("type").value_or("EXISTS");
    if (!SameName(type, "EXISTS")) return Cannot("a file's version, which no condition tests");
    const std::string path = f.Attribute("path").value_or("");
    if (path.empty()) return Cannot("a file filter without a path");
    t.clauses.push_back({Clause::kExists, Translate(path, Field::kRun, unknown), {}});
  } else if (kind == "FilterVariable") {
    const std::string variable = f.Attribute("variableName").value_or("");
    const std::string value = f.Attribute("value").value_or("");
    if (!IsVariableName(variable)) return Cannot("a variable whose name the job cannot write");
    // The policy compares the value as written: a wildcard or list character
    // in it would widen the test.
    if (value.empty() || HasAny(value, ";*?")) return Cannot("a variable's value that is empty or holds ; * or ?");
    t.clauses.push_back({Clause::kTextIs, Translate("%" + variable + "%", Field::kRun, unknown),
                         {Translate(value, Field::kRun, unknown)}});
  } else if (kind == "FilterRegistry") {
    // OnlyIfRegistry=HIVE\KEY[\VALUE][=DATA]; a test of a value's text is
    // said only for text values compared as written.
    const std::string type = f.Attribute("type").value_or("");
    const std::string hive = f.Attribute("hive").value_or("");
    const std::string key = f.Attribute("key").value_or("");
    const std::string value_name = f.Attribute("valueName").value_or("");
    if (hive.empty() || key.empty() || HasAny(hive + key + value_name, "=")) {
      return Cannot("a registry test without a hive and key, or with = in them");
    }
    std::string test = hive + "\\" + key;
    if (SameName(type, "KEYEXISTS")) {
      // the key alone
    } else if (SameName(type, "VALUEEXISTS") && !value_name.empty()) {
      test += "\\" + value_name + "=*";
    } else if (SameName(type, "MATCHVALUE") && !value_name.empty()) {
      const std::string value_type = f.Attribute("valueType").value_or("REG_SZ");
      const std::string data = f.Attribute("valueData").value_or("");
      if (!(SameName(value_type, "REG_SZ") || SameName(value_type, "REG_EXPAND_SZ")) || HasAny(data, "*?")) {
        return Cannot("a registry value compared as a number or with * or ?");
      }
      test += "\\" + value_name + "=" + data;
    } else {
      return Cannot("a registry test of type " + CommentText(type) + ", which OnlyIfRegistry cannot say");
    }
    t.clauses.push_back({Clause::kRegistry, test, {}});
    return On(f, "not") ? NotAny(t.clauses.front()) : t;
  } else if (kind == "FilterWmi") {
    const std::string space = f.Attribute("nameSpace").value_or("root\\cimv2");
    const std::string query = f.Attribute("query").value_or("");
    if (!SameName(space, "root\\cimv2") || query.empty()) {
      return Cannot("a WMI query of a namespace other than root\\cimv2, or none");
    }
    // A query over several lines is the same query on one.
    std::string one_line = query;
    for (char& c : one_line) {
      if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    t.clauses.push_back({Clause::kWmi, one_line, {}});
    return On(f, "not") ? NotAny(t.clauses.front()) : t;
  } else if (kind == "FilterOs") {
    return OsFilterOf(f);
  } else {
    return Cannot(CommentText(kind) + ", which no condition of the job tests");
  }
  if (On(f, "not")) t.clauses.front() = Negated(t.clauses.front());
  return t;
}

// A list of filters joined by their "bool" attributes (the first one's does
// not count): all AND is the conjunction of their clauses; all OR can be said
// only as one clause whose ";" list means "any of" (groups, or patterns of
// one text).
Targeting FiltersOf(const std::vector<XmlElement>& filters, std::vector<std::string>& unknown, int depth) {
  if (depth > 8) return Cannot("collections nested deeper than 8");
  bool any_and = false, any_or = false;
  for (size_t i = 1; i < filters.size(); ++i) {
    const std::string op = filters[i].Attribute("bool").value_or("AND");
    if (SameName(op, "OR")) {
      any_or = true;
    } else if (SameName(op, "AND")) {
      any_and = true;
    } else {
      return Cannot("a filter joined by " + CommentText(op));
    }
  }
  if (any_and && any_or) return Cannot("filters joined by both AND and OR");
  Targeting all;
  for (const XmlElement& f : filters) {
    Targeting t = FilterOf(f, unknown, depth);
    if (!t.why.empty()) return t;
    if (!any_or) {
      all.clauses.insert(all.clauses.end(), t.clauses.begin(), t.clauses.end());
      continue;
    }
    if (t.clauses.size() != 1) return Cannot("a collection of several filters in an OR list");
    const Clause& c = t.clauses.front();
    if (all.clauses.empty()) {
      all.clauses.push_back(c);
      continue;
    }
    Clause& into = all.clauses.front();
    if (c.kind == into.kind && c.text == into.text && (c.kind == Clause::kMemberOf || c.kind == Clause::kTextIs)) {
      into.patterns.insert(into.patterns.end(), c.patterns.begin(), c.patterns.end());
      continue;
    }
    // Tests of different things: an OnlyIfAny list.
    const std::string first = AnyItem(into), next = AnyItem(c);
    if (first.empty() || next.empty()) return Cannot("alternatives whose values hold \" OR \"");
    if (into.kind != Clause::kAny) into = {Clause::kAny, first, {}};
    into.text += " OR " + next;
  }
  if (any_or && !all.clauses.empty() && all.clauses.front().kind != Clause::kAny &&
      all.clauses.front().kind != Clause::kMemberOf && all.clauses.front().kind != Clause::kTextIs) {
    // The first of the list alone was no group or name test: a list of one
    // (the loop above met no second).
    return Cannot("filters joined by OR that are not all group or name tests");
  }
  return all;
}

std::string Joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

// The condition keys of a conjunction: one of each, except that "member of
// none" lists add up and tests of names on both sides of "|" join into one
// OnlyIf. nullopt (with `why`) when two clauses need the same key.
std::optional<std::vector<std::pair<JobKey, std::string>>> ConditionKeys(const std::vector<Clause>& clauses,
                                                                       std::string& why) {
  std::optional<Clause> member, not_member, exists, not_exists, text, registry, wmi, any;
  for (const Clause& c : clauses) {
    // A second test of a key the section already uses goes in OnlyIfAny,
    // as a list of one, when that is free.
    auto once = [&](std::optional<Clause>& slot, std::string_view what) {
      if (!slot) {
        slot = c;
        return true;
      }
      if (!any && c.kind != Clause::kAny && !AnyItem(c).empty()) {
        any = Clause{Clause::kAny, AnyItem(c), {}};
        return true;
      }
      why = "two " + std::string(what) + " tests that must both hold";
      return false;
    };
    switch (c.kind) {
      case Clause::kMemberOf:
        if (!once(member, "group")) return std::nullopt;
        break;
      case Clause::kNotMemberOf:
        if (not_member) {
          not_member->patterns.insert(not_member->patterns.end(), c.patterns.begin(), c.patterns.end());
        } else {
          not_member = c;
        }
        break;
      case Clause::kExists:
        if (!once(exists, "file")) return std::nullopt;
        break;
      case Clause::kNotExists:
        if (!once(not_exists, "file")) return std::nullopt;
        break;
      case Clause::kRegistry:
        if (!once(registry, "registry")) return std::nullopt;
        break;
      case Clause::kWmi:
        if (!once(wmi, "WMI")) return std::nullopt;
        break;
      case Clause::kAny:
        if (!once(any, "alternative")) return std::nullopt;
        break;
      case Clause::kTextIs:
      case Clause::kTextIsNot:
        if (!text) {
          text = c;
          break;
        }
        // TEXT1|TEXT2=P1|P2: both names hold "|" never, so the one "|" of
        // the text meets the one of each pattern.
        if (text->kind != Clause::kTextIs || c.kind != Clause::kTextIs || !text->names_only || !c.names_only ||
            text->patterns.size() * c.patterns.size() > 64) {
          if (!once(text, "name or variable")) return std::nullopt;
          break;
        }
        {
          std::vector<std::string> crossed;
          for (const std::string& a : text->patterns) {
            for (const std::string& b : c.patterns) crossed.push_back(a + "|" + b);
          }
          text->text += "|" + c.text;
          text->patterns = std::move(crossed);
        }
        break;
    }
  }
  std::vector<std::pair<JobKey, std::string>> keys;
  if (exists) keys.emplace_back(JobKey::kOnlyIfExists, exists->text);
  if (not_exists) keys.emplace_back(JobKey::kOnlyIfNotExists, not_exists->text);
  if (text) {
    keys.emplace_back(JobKey::kOnlyIf,
                      text->text + (text->kind == Clause::kTextIs ? "=" : "!=") + Joined(text->patterns, ";"));
  }
  if (member) keys.emplace_back(JobKey::kOnlyIfMemberOf, Joined(member->patterns, ";"));
  if (not_member) keys.emplace_back(JobKey::kOnlyIfNotMemberOf, Joined(not_member->patterns, ";"));
  if (registry) keys.emplace_back(JobKey::kOnlyIfRegistry, registry->text);
  if (wmi) keys.emplace_back(JobKey::kOnlyIfWmi, wmi->text);
  if (any) keys.emplace_back(JobKey::kOnlyIfAny, any->text);
  return keys;
}

std::string ClauseText(const Clause& c) {
  if (c.kind == Clause::kAny) return c.text;
  std::string why;
  const auto keys = ConditionKeys({c}, why);
  return keys && keys->size() == 1 ? KeyText(keys->front().first, keys->front().second) : std::string();
}

// --- one item ------------------------------------------------------------------------------

const XmlElement* Child(const XmlElement& e, std::string_view name) {
  for (const XmlElement& child : e.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

struct Item {
  std::vector<std::string> comments;                      // above the section
  std::vector<std::pair<std::string, std::string>> keys;  // key, value as written
  bool imported = true;     // false: no section (why in the comments)
  bool disabled = false;
  bool remove_policy = false;
  int left_out = 0;
};

// `value` translated for `field`, added as `key` when not empty.
void AddKey(Item& item, JobKey key, const std::string& value) {
  if (!value.empty()) item.keys.emplace_back(std::string(KeyName(key)), value);
}

void LeaveOut(Item& item, const std::string& what) {
  item.comments.push_back("; ! " + what);
  ++item.left_out;
}

Item ReadItem(const XmlElement& shortcut) {
  Item item;
  const std::string name = shortcut.Attribute("name").value_or("");
  const std::string uid = shortcut.Attribute("uid").value_or("");
  item.comments.push_back("; \"" + CommentText(name) + "\"" + (uid.empty() ? "" : " " + CommentText(uid)));
  item.disabled = On(shortcut, "disabled");
  item.remove_policy = On(shortcut, "removePolicy");
  const XmlElement* properties = Child(shortcut, "Properties");
  if (properties == nullptr) {
    item.imported = false;
    LeaveOut(item, "not imported: the item has no Properties");
    return item;
  }
  const XmlElement& p = *properties;
  auto attribute = [&](std::string_view a) { return p.Attribute(a).value_or(""); };
  std::vector<std::string> unknown;

  const std::string action = attribute("action").empty() ? "U" : attribute("action");
  static const struct {
    std::string_view letter, word;
  } kActions[] = {{"C", "Create"}, {"R", "Replace"}, {"U", "Update"}, {"D", "Delete"}};
  std::string_view action_word;
  for (const auto& a : kActions) {
    if (SameName(action, a.letter)) action_word = a.word;
  }
  if (action_word.empty()) {
    item.imported = false;
    LeaveOut(item, "not imported: the action \"" + CommentText(action) + "\" is none of C, R, U and D");
    return item;
  }

  const std::string type = attribute("targetType").empty() ? "FILESYSTEM" : attribute("targetType");
  const bool url = SameName(type, "URL");
  std::string target;
  if (SameName(type, "SHELL")) {
    // The item names a shell object by its parsing name; one of the root
    // objects is a target of its own ("::{CLSID}"), anything below one is not.
    const std::string pidl = attribute("pidl").empty() ? attribute("targetPath") : attribute("pidl");
    const lnk::ShellObjectName object = lnk::ParseShellObjectName(pidl);
    if (object.kind == lnk::ShellObjectName::kClassId && lnk::FindShellObject(object.clsid) != nullptr) {
      target = lnk::ShellObjectTarget(object.clsid);
    } else if (action_word != "Delete") {
      item.imported = false;
      LeaveOut(item, "not imported: its target is the shell item \"" + CommentText(pidl) +
                         "\", which is no root shell object this job knows, and TargetFile names no other");
      return item;
    }
  } else if (SameName(type, "FILESYSTEM") || url) {
    target = url ? attribute("targetPath") : Translate(attribute("targetPath"), Field::kLink, unknown);
  } else {
    item.imported = false;
    LeaveOut(item, "not imported: the target type \"" + CommentText(type) + "\" is none of FILESYSTEM, URL and SHELL");
    return item;
  }

  std::string path = Translate(attribute("shortcutPath"), Field::kRun, unknown);
  if (path.empty()) {
    item.imported = false;
    LeaveOut(item, "not imported: the item has no shortcutPath");
    return item;
  }
  const std::string_view extension = url ? ".url" : ".lnk";
  if (!EndsWith(path, extension)) path += extension;

  AddKey(item, JobKey::kTargetFile, target);
  // What an internet shortcut cannot hold is named, not written.
  auto link_field = [&](JobKey key, const std::string& value) {
    if (value.empty()) return;
    const auto& link_keys = LinkKeys();
    const auto row = std::find_if(link_keys.begin(), link_keys.end(),
                                  [&](const LinkKeyDefinition& d) { return d.key == key; });
    if (url && row != link_keys.end() && !row->in_url_file) {
      LeaveOut(item, std::string(KeyName(key)) + "=" + CommentText(value) + " left out: an internet shortcut has no such field");
      return;
    }
    AddKey(item, key, value);
  };
  link_field(JobKey::kArguments, Translate(attribute("arguments"), Field::kLink, unknown));
  link_field(JobKey::kWorkingDirectory, Translate(attribute("startIn"), Field::kLink, unknown));
  link_field(JobKey::kDescription, Translate(attribute("comment"), Field::kLink, unknown));
  link_field(JobKey::kIconFile, Translate(attribute("iconPath"), Field::kLink, unknown));
  const std::string icon_index = attribute("iconIndex");
  if (!icon_index.empty() && icon_index != "0") {
    char* end = nullptr;
    const long index = std::strtol(icon_index.c_str(), &end, 10);
    if (*end != '\0' || index < -65535 || index > 65535) {
      LeaveOut(item, "iconIndex=\"" + CommentText(icon_index) + "\" left out: not a number");
    } else {
      link_field(JobKey::kIconIndex, std::to_string(index));
    }
  }
  const std::string window = attribute("window");
  if (SameName(window, "MIN")) {
    link_field(JobKey::kShowWindow, "1");
  } else if (SameName(window, "MAX")) {
    link_field(JobKey::kShowWindow, "2");
  } else if (!window.empty() && !SameName(window, "NORMAL")) {
    LeaveOut(item, "window=\"" + CommentText(window) + "\" left out: none of MIN, MAX and NORMAL");
  }
  const std::string key_text = attribute("shortcutKey");
  if (!key_text.empty() && key_text != "0") {
    // The shell's hot key word, in decimal: the key's code in the low byte,
    // the modifiers in the high one.
    char* end = nullptr;
    const long word = std::strtol(key_text.c_str(), &end, 10);
    const std::string hot = *end == '\0' && word > 0 && word <= 0xFFFF ? HotKeyName(static_cast<uint16_t>(word)) : "";
    const HotKeyReading back = ParseHotKey(hot);
    if (hot.empty() || !back.problem.empty() || back.hotkey != word) {
      LeaveOut(item, "shortcutKey=\"" + CommentText(key_text) + "\" left out: no hot key a job file can write");
    } else {
      link_field(JobKey::kHotKey, hot);
    }
  }
  item.keys.emplace_back(std::string(KeyName(JobKey::kAction)), std::string(action_word));
  // The policy makes the folders a shortcut goes in.
  if (action_word != "Delete") item.keys.emplace_back(std::string(KeyName(JobKey::kForceDir)), "1");
  item.keys.emplace_back(std::string(KeyName(JobKey::kShortcutFile)), path);

  if (On(shortcut, "userContext")) {
    item.comments.push_back("; The policy applies it in the user's own context: run the job as the user.");
  }
  if (const XmlElement* filters = Child(shortcut, "Filters"); filters != nullptr && !filters->children.empty()) {
    const Targeting targeting = FiltersOf(filters->children, unknown, 0);
    std::string why = targeting.why;
    std::optional<std::vector<std::pair<JobKey, std::string>>> keys;
    if (why.empty()) keys = ConditionKeys(targeting.clauses, why);
    if (keys) {
      for (const auto& [key, value] : *keys) item.keys.emplace_back(std::string(KeyName(key)), value);
    } else {
      LeaveOut(item, "the targeting cannot be said by the job's conditions (" + why +
                         "): the section never applies until it is said by hand. The policy's filters:");
      item.comments.push_back("; " + ElementXml(*filters));
      item.keys.emplace_back(std::string(KeyName(JobKey::kOnlyIf)), "0=1");
    }
  }
  for (const std::string& variable : unknown) {
    LeaveOut(item, variable + " is the policy's own variable, and this job has no counterpart: kept as written");
  }
  // Every value on one line of its own, or no section at all.
  for (auto& [key, value] : item.keys) {
    std::string why;
    std::optional<std::string> written = JobValue(value, why);
    if (!written) {
      item.imported = false;
      item.keys.clear();
      LeaveOut(item, "not imported: " + why);
      return item;
    }
    value = *written;
  }
  return item;
}

// "User" or "Machine", when `name` is a path through such a folder of a
// policy (...\User\Preferences\Shortcuts\Shortcuts.xml).
std::string_view SideOf(const std::string& name) {
  const std::string lower = Lower(name);
  for (std::string_view side : {"user", "machine"}) {
    for (char slash : {'\\', '/'}) {
      const std::string part = std::string(side) + slash + "preferences";
      const size_t at = lower.find(part);
      if (at != std::string::npos && (at == 0 || lower[at - 1] == '\\' || lower[at - 1] == '/')) {
        return side == "user" ? "User" : "Machine";
      }
    }
  }
  return {};
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

ImportedJob ImportPreferenceItems(const std::string& source, const std::vector<PreferenceFile>& files) {
  ImportedJob job;
  std::vector<std::string> body;
  bool state_file = false;
  bool machine_state = false;  // a computer item asks for removal
  for (const PreferenceFile& file : files) {
    body.push_back("");
    const std::string shown = CommentText(file.name);
    if (!file.reading.root) {
      body.push_back("; ! " + shown + " was not imported: " + CommentText(file.reading.error));
      ++job.left_out;
      continue;
    }
    const XmlElement& root = *file.reading.root;
    if (root.name != "Shortcuts") {
      body.push_back("; ! " + shown + " was not imported: its document element is " + CommentText(root.name) +
                     ", not Shortcuts");
      ++job.left_out;
      continue;
    }
    const std::string_view side = SideOf(file.name);
    if (side == "User") {
      body.push_back("; From " + shown + ": the policy's user items. Run this job as each user (at logon).");
    } else if (side == "Machine") {
      body.push_back("; From " + shown +
                     ": the policy's computer items. Run this job for the machine (at start-up, as the system).");
    } else {
      body.push_back("; From " + shown);
    }
    for (const XmlElement& element : root.children) {
      if (element.name != "Shortcut") continue;
      Item item = ReadItem(element);
      job.left_out += item.left_out;
      body.push_back("");
      body.insert(body.end(), item.comments.begin(), item.comments.end());
      if (!item.imported) continue;
      if (item.disabled) {
        body.push_back("; Disabled in the policy, so not applied there either; to use it, give it a section:");
        for (const auto& [key, value] : item.keys) body.push_back(";   " + key + "=" + value);
        continue;
      }
      state_file = state_file || item.remove_policy;
      machine_state = machine_state || (item.remove_policy && side == "Machine");
      body.push_back("[Shortcut" + std::to_string(++job.sections) + "]");
      for (const auto& [key, value] : item.keys) body.push_back(key + "=" + value);
    }
  }
  if (files.empty()) {
    body.push_back("");
    body.push_back("; ! No Shortcuts.xml was found under " + CommentText(source));
    ++job.left_out;
  }
  job.lines = {"; The group policy shortcuts of " + CommentText(source) + ", imported by Linkwright",
               "; Lines beginning \"; !\" name what could not be carried over; check the job with /C first.",
               "[Config]", KeyText(JobKey::kNumberOfShortcuts, std::to_string(job.sections))};
  if (state_file) {
    // Where the deployment guide keeps one: the user's local (not roaming)
    // application data for a job run as the user, the common one for a job
    // run as the system.
    job.lines.push_back(
        "; Items the policy removes when they no longer apply: the state file records what the job made, so a");
    job.lines.push_back(
        "; later run removes what it no longer makes. Keep it where only the account running the job can write:");
    job.lines.push_back(machine_state
                            ? "; for the system, a folder of %ProgramData% only SYSTEM and Administrators may write."
                            : "; for a user, the user's own local application data, one file per user and machine.");
    job.lines.push_back(KeyText(JobKey::kStateFile, machine_state
                                                        ? "%ProgramData%\\Linkwright\\policy-shortcuts.state"
                                                        : "%LOCALAPPDATA%\\Linkwright\\policy-shortcuts.state"));
  }
  job.lines.insert(job.lines.end(), body.begin(), body.end());
  return job;
}

int ImportPreferenceShortcuts(FileSystem& files, RunText& text, const std::string& source,
                              std::vector<std::string>& out_lines) {
  std::vector<std::string> paths;
  if (files.FolderExists(source)) {
    for (const std::string& p : files.FilesUnder(files.FullPath(source))) {
      const size_t slash = p.find_last_of("\\/");
      if (SameName(slash == std::string::npos ? p : p.substr(slash + 1), "Shortcuts.xml")) paths.push_back(p);
    }
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
      const std::string la = Lower(a), lb = Lower(b);
      return la != lb ? la < lb : a < b;
    });
  } else {
    paths.push_back(source);
  }
  std::vector<PreferenceFile> read;
  for (const std::string& path : paths) {
    PreferenceFile file{text.ToUtf8(path), {}};
    const std::optional<std::string> bytes = files.ReadFileBytes(path, kMaxXmlBytes + 1);
    if (!bytes) {
      file.reading.error = "it cannot be read";
    } else {
      file.reading = ReadXmlDocument(*bytes);
    }
    read.push_back(std::move(file));
  }
  ImportedJob job = ImportPreferenceItems(text.ToUtf8(source), read);
  if (!std::all_of(job.lines.begin(), job.lines.end(), IsAscii)) job.lines.front().insert(0, "\xEF\xBB\xBF");
  out_lines = std::move(job.lines);
  return job.left_out;
}

}  // namespace lw
