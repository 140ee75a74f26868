// TExportError: why a file of the open formats was not written. The message is Russian and ready
// for the operator; nothing was written when it is thrown.
#pragma once

#include <QString>
#include <stdexcept>

class TExportError : public std::runtime_error {
public:
  enum TKind {
    ekExists,     // the output file exists and overwriting was not allowed
    ekFolder,     // the output folder is missing or cannot be written
    ekRecording,  // a stored recording cannot be read or is not a converter's signal
    ekNotFound,   // no such measuring, result or user; no recording of a result
    ekWrite,      // writing failed (disk full, the library refused a value)
  };
  TExportError(TKind kind, const QString &message)
      : std::runtime_error(message.toStdString()), FKind(kind), FMessage(message) {}
  TKind Kind() const { return FKind; }
  QString Message() const { return FMessage; }

private:
  TKind FKind;
  QString FMessage;
};
