// What the units over the Firebird client's OO API share (FbConnection, FbStatement): the master
// interface, the checked call that turns the client's exception into TDbError, and the holder
// that releases an interface object. Included by those units only.
#pragma once

#include "store/FbConnection.h"

#include <firebird/Interface.h>

#include <type_traits>
#include <utility>
#include <vector>

namespace FirebirdApi {

Firebird::IMaster *Master();

// The client library's text for an error status.
QString ErrorText(Firebird::IStatus *status);
// The engine's error codes of a status (the values after each isc_arg_gds).
std::vector<intptr_t> ErrorCodes(Firebird::IStatus *status);

// Calls f with a throwing status wrapper and turns the client library's exception into TDbError.
template <class F>
auto Call(F &&f) -> decltype(f(static_cast<Firebird::ThrowStatusWrapper *>(nullptr))) {
  Firebird::ThrowStatusWrapper status(Master()->getStatus());
  try {
    if constexpr (std::is_void_v<decltype(f(&status))>) {
      f(&status);
      status.dispose();
    } else {
      auto result = f(&status);
      status.dispose();
      return result;
    }
  } catch (const Firebird::FbException &e) {
    const QString text = ErrorText(e.getStatus());
    std::vector<intptr_t> codes = ErrorCodes(e.getStatus());
    status.dispose();
    throw TDbError(text, std::move(codes));
  }
}

// Holds one interface object and gives it back to the client library when it goes out of scope:
// release() for a reference-counted object, dispose() for a disposable one (the parameter-block
// builders).
template <class T>
class TObject {
public:
  explicit TObject(T *object = nullptr) noexcept : FObject(object) {}
  ~TObject() { Reset(); }
  TObject(TObject &&other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
  TObject &operator=(TObject &&other) noexcept {
    if (this != &other) {
      Reset();
      FObject = std::exchange(other.FObject, nullptr);
    }
    return *this;
  }
  TObject(const TObject &) = delete;
  TObject &operator=(const TObject &) = delete;

  T *get() const noexcept { return FObject; }
  T *operator->() const noexcept { return FObject; }
  explicit operator bool() const noexcept { return FObject != nullptr; }

  // Gives the object back now (nothing when empty).
  void Reset() noexcept {
    if (!FObject) return;
    if constexpr (std::is_base_of_v<Firebird::IDisposable, T>)
      FObject->dispose();
    else
      FObject->release();
    FObject = nullptr;
  }
  // Hands the object over to the caller, who gives it back from then on.
  T *HandOver() noexcept { return std::exchange(FObject, nullptr); }

  // The calls that end an object and free it when they succeed; when one fails, the object is
  // still held (and released later).
  void Close(Firebird::ThrowStatusWrapper *status) {  // a cursor or a blob
    FObject->close(status);
    FObject = nullptr;
  }
  void Free(Firebird::ThrowStatusWrapper *status) {  // a prepared statement
    FObject->free(status);
    FObject = nullptr;
  }
  void Rollback(Firebird::ThrowStatusWrapper *status) {  // a transaction
    FObject->rollback(status);
    FObject = nullptr;
  }

private:
  T *FObject;
};

}  // namespace FirebirdApi
