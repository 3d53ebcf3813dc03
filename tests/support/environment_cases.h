#ifndef LW_SUPPORT_ENVIRONMENT_CASES_H_
#define LW_SUPPORT_ENVIRONMENT_CASES_H_

// Expansion cases that both builds' environments must answer alike: the
// Windows build runs them through ExpandEnvironmentStringsA under Wine, the
// native build through its own expansion. The tests set the variables below
// first.

namespace lw {

struct EnvironmentVariableForTest {
  const char* name;
  const char* value;
};

inline constexpr EnvironmentVariableForTest kEnvironmentForTest[] = {
    {"LwTestDir", "C:\\dir"},
    {"LWTEST_PCT", "%LwTestDir%"},
};

struct ExpansionCase {
  const char* text;
  const char* expected;
};

inline constexpr ExpansionCase kExpansionCases[] = {
    {"", ""},
    {"plain", "plain"},
    {"%LwTestDir%", "C:\\dir"},
    {"%LWTESTDIR%\\a", "C:\\dir\\a"},  // names without regard to case
    {"%lwtestdir%", "C:\\dir"},
    {"a%LwTestDir%b%LwTestDir%c", "aC:\\dirbC:\\dirc"},
    {"%LWTEST_UNDEFINED%", "%LWTEST_UNDEFINED%"},
    {"%", "%"},
    {"100%", "100%"},
    {"a%b", "a%b"},
    {"%LwTestDir", "%LwTestDir"},
    {"% LwTestDir%", "% LwTestDir%"},
    {"%=C:%", "%=C:%"},
    {"%%", "%%"},
    {"%%LwTestDir%%", "%%LwTestDir%%"},
    {"%LWTEST_PCT%", "%LwTestDir%"},  // a value is not expanded again
    // An undefined name's closing sign does not open the next reference.
    {"%LWTEST_UNDEFINED%LwTestDir%", "%LWTEST_UNDEFINED%LwTestDir%"},
    {"%LwTestDir%%LwTestDir%", "C:\\dirC:\\dir"},
};

}  // namespace lw

#endif  // LW_SUPPORT_ENVIRONMENT_CASES_H_
