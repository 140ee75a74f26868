// Exceptions raised by the analysis engine; their messages are complete Russian texts for the operator.
#pragma once

#include <stdexcept>
#include <string>

// Base of every engine error.
class EEngineError : public std::runtime_error {
public:
  explicit EEngineError(const std::string &message) : std::runtime_error(message) {}
};

// A file that cannot be opened, read or written.
class EInOutError : public EEngineError {
public:
  using EEngineError::EEngineError;
};

// A text that is not a number (a sample piece that is not hexadecimal, an edit that is not a number).
class EConvertError : public EEngineError {
public:
  using EEngineError::EEngineError;
};

// More samples in one measurement than a signal holds, or an index outside a list.
class ERangeError : public EEngineError {
public:
  using EEngineError::EEngineError;
};

// An arithmetic error of the analysis (a zero spectrum value met by a relative formula).
class EMathError : public EEngineError {
public:
  using EEngineError::EEngineError;
};
