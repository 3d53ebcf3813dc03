#ifndef LW_COMMON_ERRORS_H_
#define LW_COMMON_ERRORS_H_

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lw {

// An error that the program raises. What escapes to the main routine is
// reported as "Exception <ClassName> in module <program> at <address>." and
// the message, and ends the process with exit code 1.
class LwError : public std::runtime_error {
 public:
  LwError(const char* class_name, const std::string& message);
  const char* ClassName() const { return class_name_; }
  // The code address that raised the error (for the report's offset).
  uintptr_t Address() const { return address_; }

 private:
  const char* class_name_;
  uintptr_t address_;
};

// A failed console write or file output (the demo job file).
class EInOutError : public LwError {
 public:
  explicit EInOutError(const std::string& message) : LwError("EInOutError", message) {}
};

// Folder creation given an empty path ("Unable to create directory").
class EFolderError : public LwError {
 public:
  explicit EFolderError(const std::string& message) : LwError("EFolderError", message) {}
};

// A failing operating-system call that a token provider does not catch.
class EOSError : public LwError {
 public:
  explicit EOSError(const std::string& message) : LwError("EOSError", message) {}
};

}  // namespace lw

#endif  // LW_COMMON_ERRORS_H_
