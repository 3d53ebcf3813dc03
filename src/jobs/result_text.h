#ifndef LW_JOBS_RESULT_TEXT_H_
#define LW_JOBS_RESULT_TEXT_H_

#include <cstdint>
#include <string>

namespace lw {

// An HRESULT as the reports show it: eight upper-case hexadecimal digits
// after "0x" ("0x80070003"), negative codes as their 32-bit pattern.
std::string HresultHex(int32_t code);

// What a failed write or removal means and what to do about it, after the
// code in hexadecimal: "0x80070003: the folder does not exist; ForceDir=1
// creates it". Codes it does not know get a pointer to the README.
std::string ExplainResult(int32_t code);

}  // namespace lw

#endif  // LW_JOBS_RESULT_TEXT_H_
