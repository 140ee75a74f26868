#include "ui/LimitedTextEdit.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TLimitedTextEdit::TLimitedTextEdit(int maxLength, QWidget *parent)
    : QPlainTextEdit(parent), FMaxLength(maxLength) {
  connect(document(), &QTextDocument::contentsChange, this,
          [this](int position, int, int added) { cutExcess(position, added); });
}

int TLimitedTextEdit::Length() const { return document()->characterCount() - 1; }

void TLimitedTextEdit::insertFromMimeData(const QMimeData *source) {
  if (!source || !source->hasText()) return;
  const QTextCursor cursor = textCursor();
  const int room = FMaxLength - (Length() - (cursor.selectionEnd() - cursor.selectionStart()));
  QString text = source->text();
  if (text.size() > room) {
    text.truncate(std::max(room, 0));
    if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
  }
  if (text.isEmpty() && cursor.hasSelection() == false) return;
  QMimeData cut;
  cut.setText(text);
  QPlainTextEdit::insertFromMimeData(&cut);
}

void TLimitedTextEdit::cutExcess(int position, int added) {
  if (FCutting) return;
  const int excess = Length() - FMaxLength;
  if (excess <= 0 || added <= 0) return;
  FCutting = true;
  // the characters added last go; a change that added fewer than the excess (the limit lowered)
  // loses what it added
  const int end = position + added;
  int start = end - std::min(excess, added);
  QTextCursor cursor(document());
  cursor.setPosition(start);
  // never split a surrogate pair
  if (start > position && document()->characterAt(start).isLowSurrogate()) cursor.setPosition(--start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.joinPreviousEditBlock();
  cursor.removeSelectedText();
  cursor.endEditBlock();
  FCutting = false;
}
