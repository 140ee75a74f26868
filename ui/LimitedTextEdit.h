// TLimitedTextEdit: a multi-line plain-text field that never holds more than a set number of
// UTF-16 code units, whatever brings the text in (typing, pasting, dropping, input methods, undo).
#pragma once

#include <QPlainTextEdit>

class TLimitedTextEdit : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TLimitedTextEdit(int maxLength, QWidget *parent = nullptr);

  int MaxLength() const { return FMaxLength; }
  int Length() const;  // code units of the text (a line break counts one)

protected:
  // A paste or drop is cut to the room left, so the text around the cursor stays as it was.
  void insertFromMimeData(const QMimeData *source) override;

private:
  // Any change that went past the limit loses the characters it added beyond it.
  void cutExcess(int position, int added);

  int FMaxLength;
  bool FCutting = false;
};
