// libFuzzer target of the SQL text scanner: any text is scanned for named parameters, split as a
// script and as an upgrade script, decoded as a script file and read for its first words. Built
// outside the main build by scripts/fuzz.sh sql-text (clang, -fsanitize=fuzzer,address,undefined;
// Qt Core).
//
// Byte 0 picks the scanner, the rest is its input.
#include "store/SqlText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
  const QString text = QString::fromUtf8(bytes);
  switch (data[0] % 5) {
    case 0: {
      const TParsedSql parsed = ParseSqlParams(text);
      // one "?" per occurrence, each naming a listed parameter; a name listed once
      if (parsed.occurrences.size() > parsed.sql.count(QLatin1Char('?'))) std::abort();
      for (int index : parsed.occurrences)
        if (index < 0 || index >= parsed.names.size()) std::abort();
      for (const QString &name : parsed.names)
        if (name.isEmpty() || parsed.names.count(name) != 1 || name != name.toUpper()) std::abort();
      if (text.count(QLatin1Char(':')) < parsed.occurrences.size()) std::abort();
      break;
    }
    case 1:
      for (const QString &statement : SplitSqlScript(text))
        if (statement.isEmpty() || statement != statement.trimmed()) std::abort();
      break;
    case 2:
      for (const TParts &part : SplitUpgradeScript(text)) (void)part;
      break;
    case 3: DecodeScriptFile(bytes); break;
    case 4: {
      const int count = int(size % 6);
      if (SqlHeadWords(text, count).size() > count) std::abort();
      break;
    }
  }
  return 0;
}
