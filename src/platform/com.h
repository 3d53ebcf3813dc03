#ifndef LW_PLATFORM_COM_H_
#define LW_PLATFORM_COM_H_

namespace lw {

// The thread's COM apartment. On POSIX both calls do nothing.
class Com {
 public:
  virtual ~Com() = default;
  // CoInitialize(NULL); its result is ignored by every caller.
  virtual void Initialize() = 0;
  // CoUninitialize.
  virtual void Uninitialize() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_COM_H_
