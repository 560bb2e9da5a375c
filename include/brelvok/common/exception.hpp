// The exceptions by which the library reports recoverable failures. Each carries the code of its
// class, a message and the place that threw it. They are plain values: one thread per object.
#pragma once

#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

#include "brelvok/common/error.hpp"

namespace brelvok::common {

class Exception : public std::exception {
 public:
  Exception(int32_t code, const std::string& message);

  // The message alone.
  const char* what() const noexcept override;
  virtual std::string GetClassName() const;

  // Records the place that throws. BV_THROW does this.
  void Init(const char* file, const char* function, int32_t line);

  int32_t GetCode() const { return code_; }
  const std::string& GetMessage() const { return message_; }

  // A line with class, code and message, and a second one with the place if that is known.
  std::string ToString() const;
  void AddDetail(std::ostringstream& os) const;

 private:
  int32_t code_;
  std::string message_;
  std::string file_;
  std::string function_;
  int32_t line_ = 0;
};

// Declares the exception class `Name`, whose code is always `code`.
#define BV_DECLARE_EXCEPTION(Name, code)                                    \
  class Name : public ::brelvok::common::Exception {                        \
   public:                                                                  \
    explicit Name(const std::string& message) : Exception(code, message) {} \
    std::string GetClassName() const override { return #Name; }             \
  }

BV_DECLARE_EXCEPTION(CommonException, kErrorCommon);
BV_DECLARE_EXCEPTION(BadCastException, kErrorBadCast);
BV_DECLARE_EXCEPTION(FutureException, kErrorFuture);
BV_DECLARE_EXCEPTION(FutureFaultException, kErrorFutureFault);
BV_DECLARE_EXCEPTION(JsonException, kErrorJson);
BV_DECLARE_EXCEPTION(SystemException, kErrorSystem);
BV_DECLARE_EXCEPTION(FileException, kErrorFile);
BV_DECLARE_EXCEPTION(IOException, kErrorIO);
BV_DECLARE_EXCEPTION(LockException, kErrorLock);
BV_DECLARE_EXCEPTION(TimeoutException, kErrorTimeout);

// The three arguments that name the place where this is written.
#define BV_HERE __FILE__, __PRETTY_FUNCTION__, __LINE__

template <typename E>
[[noreturn]] void ThrowAt(E exception, const char* file, const char* function, int32_t line) {
  exception.Init(file, function, line);
  throw exception;
}

// Throws a `Class` with `message` that records the place where this is written.
#define BV_THROW(Class, message) ::brelvok::common::ThrowAt(Class(message), BV_HERE)

}  // namespace brelvok::common
