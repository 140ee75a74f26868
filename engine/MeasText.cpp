/*
 * Reads and writes measurement samples as text, each sample a four-digit hexadecimal piece after
 * an "h", sixteen to a CR LF line. A file holds a header ending in a "DATA:" line; series files
 * and stored texts separate measurements with "@@@". ReadWholeFile feeds ParseFileText for files,
 * ReadStoredTextSignals parses the header-less stored text, and MakeStoredText with AppendSamples
 * and MakeMeasureFileHeader builds the text those readers accept. Each measurement read carries
 * its samples, their count and VeltaNormalize of the last sample read. File names pack person,
 * date, time, sex letter and age between underscores, built by MakeMeasureFileName and read back
 * by TryParseMeasureFileName.
 */
#include "engine/MeasText.h"

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "engine/EngineErrors.h"

namespace {

constexpr std::string_view kDataLine = "DATA:";
constexpr std::string_view kSeparatorLine = "@@@";
constexpr const char *kCrLf = "\r\n";

// Value of a hexadecimal digit, or -1.
constexpr std::array<int8_t, 256> MakeHexTable() {
  std::array<int8_t, 256> t{};
  // Every byte starts at -1, so any non-digit, bytes above 0x7F included, reads as negative; the
  // fast path in ParseFileText relies on that sign.
  for (auto &v : t) v = -1;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
  return t;
}
constexpr std::array<int8_t, 256> kHex = MakeHexTable();

// Parses a piece of 1 ... 8 hexadecimal digits (a 32-bit number); false for anything else.
bool ParseHex(std::string_view piece, uint32_t &value) {
  // More than eight digits would not fit the 32-bit value; an empty piece is not a number.
  if (piece.empty() || piece.size() > 8) return false;
  uint32_t v = 0;
  for (char c : piece) {
    const int d = kHex[static_cast<unsigned char>(c)];
    if (d < 0) return false;
    // Each digit shifts the value one nibble left: "1A" gives 0x1A = 26.
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  value = v;
  return true;
}

// A piece quoted for a message: at most 20 bytes (cut at a character boundary), control characters as blanks.
std::string Quote(std::string_view piece) {
  size_t length = piece.size();
  if (length > 20) {
    length = 20;
    while (length > 0 && (static_cast<unsigned char>(piece[length]) & 0xC0) == 0x80) --length;
  }
  std::string s(piece.substr(0, length));
  for (char &c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  if (length < piece.size()) s += "…";
  return "«" + s + "»";
}

std::string ReadWholeFile(const std::string &fileName) {
  // Binary mode keeps the CR bytes for the parser to strip; the size comes from seeking to the
  // end.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EInOutError("Не удалось открыть файл «" + fileName + "»");
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    in.read(text.data(), size);
  }
  // A short read, with gcount below the size, counts as a failure just as a bad stream does.
  if (in.bad() || (size > 0 && in.gcount() != size))
    throw EInOutError("Не удалось прочитать файл «" + fileName + "»");
  return text;
}

// Reads the samples of a .brt/.brt2 (series = false) or .brt3 (series = true) text.
TReadSignals ParseFileText(const std::string &text, const std::string &fileName, bool series) {
  TReadSignals result;
  // There is always one open measurement to fill; the reservation of 8 for series is only a
  // capacity hint.
  result.reserve(series ? 8 : 1);
  result.emplace_back();
  // lastSample and haveSample are not reset when a measurement closes, so a measurement with no
  // samples of its own takes the last value of the one before it.
  int lastSample = 0;
  bool haveSample = false;
  bool inData = false;
  size_t lineNo = 0;
  size_t pos = 0;
  const size_t size = text.size();

  // The last read value is VeltaNormalize of the last sample read (as a signed 16-bit number), -1 before any.
  auto LastValue = [&]() { return haveSample ? VeltaNormalize(lastSample) : -1; };
  auto close = [&]() {
    result.back().normalizedValue = LastValue();
    result.emplace_back();
  };

  while (pos < size) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = size;
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // Lines may end in LF or CR LF; dropping the CR lets "DATA:" and "@@@" compare equal.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // In series mode a "@@@" line closes the current measurement even before "DATA:"; inData stays
    // set afterwards, so the next measurement needs no new header, and a trailing "@@@" leaves an
    // empty last measurement.
    if (series && line == kSeparatorLine) {
      close();
      continue;
    }
    if (!inData) {
      // Header lines are skipped until one equals "DATA:" exactly; a text without it yields one
      // empty measurement.
      inData = line == kDataLine;
      continue;
    }
    // The pieces between "h"s, in one pass: digits accumulate, an "h" or the line end closes a piece.
    TReadSignal &current = result.back();
    const char *const lineStart = line.data();
    const size_t lineLength = line.size();
    size_t at = 0;
    // 80 characters is exactly sixteen five-character "hXXXX" pieces, and the count check leaves
    // room for all sixteen before anything is copied.
    if (lineLength == 80 && current.sampleCount <= kSamplesPerMeasurement - 16) {
      // The usual line: sixteen "hXXXX". Anything unexpected falls through to the general loop.
      uint16_t values[16];
      int bad = 0;
      for (int k = 0; k < 16; ++k) {
        const char *p = lineStart + 5 * k;
        const int d0 = kHex[static_cast<unsigned char>(p[1])];
        const int d1 = kHex[static_cast<unsigned char>(p[2])];
        const int d2 = kHex[static_cast<unsigned char>(p[3])];
        const int d3 = kHex[static_cast<unsigned char>(p[4])];
        // A bad digit (-1) or a missing "h" makes bad negative; masking with 0xF keeps the shifts
        // defined for -1 digits, whose values are then thrown away.
        bad |= (d0 | d1 | d2 | d3) | (p[0] == 'h' ? 0 : -1);
        values[k] =
            static_cast<uint16_t>(((d0 & 0xF) << 12) | ((d1 & 0xF) << 8) | ((d2 & 0xF) << 4) | (d3 & 0xF));
      }
      if (bad >= 0) {
        std::memcpy(current.samples.data() + current.sampleCount, values, sizeof values);
        current.sampleCount += 16;
        // The last value is taken as signed 16-bit, so 0xFFFF becomes -1 before VeltaNormalize.
        lastSample = static_cast<int16_t>(values[15]);
        haveSample = true;
        continue;
      }
    }
    // The general loop starts at position 0 of the line, so a line rejected by the fast path is
    // read whole; nothing from it has been stored yet.
    while (at < lineLength) {
      if (lineStart[at] == 'h') {
        ++at;
        continue;
      }
      const size_t pieceStart = at;
      uint32_t value = 0;
      bool valid = true;
      // A four-character run followed by "h" or the line end is decoded directly; anything else,
      // such as "h12345", reads digits up to the next "h".
      if (at + 4 <= lineLength && (at + 4 == lineLength || lineStart[at + 4] == 'h')) {
        // The usual piece: four digits.
        const int d0 = kHex[static_cast<unsigned char>(lineStart[at])];
        const int d1 = kHex[static_cast<unsigned char>(lineStart[at + 1])];
        const int d2 = kHex[static_cast<unsigned char>(lineStart[at + 2])];
        const int d3 = kHex[static_cast<unsigned char>(lineStart[at + 3])];
        valid = (d0 | d1 | d2 | d3) >= 0;
        value = (static_cast<uint32_t>(d0 & 0xF) << 12) | (static_cast<uint32_t>(d1 & 0xF) << 8) |
                (static_cast<uint32_t>(d2 & 0xF) << 4) | static_cast<uint32_t>(d3 & 0xF);
        at += 4;
      } else {
        while (at < lineLength && lineStart[at] != 'h') {
          const int d = kHex[static_cast<unsigned char>(lineStart[at])];
          valid = valid && d >= 0;
          value = (value << 4) | static_cast<uint32_t>(d & 0xF);
          ++at;
        }
      }
      const size_t length = at - pieceStart;
      // Pieces of up to eight digits pass; wider ones and any non-digit throw with the 1-based
      // line number and the quoted piece.
      if (!valid || length > 8)
        throw EConvertError("Файл «" + fileName + "», строка " + std::to_string(lineNo) + ": " +
                            Quote(line.substr(pieceStart, length)) + " не является шестнадцатеричным числом");
      if (current.sampleCount >= kSamplesPerMeasurement)
        throw ERangeError("Файл «" + fileName + "», строка " + std::to_string(lineNo) +
                          ": в одном измерении больше " + std::to_string(kSamplesPerMeasurement) +
                          " отсчётов");
      // Only the low 16 bits are kept, so the piece "12345" is stored as 0x2345.
      const uint16_t sample = static_cast<uint16_t>(value & 0xFFFFu);
      current.samples[static_cast<size_t>(current.sampleCount++)] = sample;
      lastSample = static_cast<int16_t>(sample);
      haveSample = true;
    }
  }
  // Only "@@@" closes the earlier measurements, so the last one gets its value here.
  result.back().normalizedValue = LastValue();
  return result;
}

// Appends samples as "hXXXX" with CR LF after every 16th; a short last line is ended too.
void AppendSamples(std::string &out, const uint16_t *samples, size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  char chunk[5];
  chunk[0] = 'h';
  for (size_t n = 0; n < count; ++n) {
    const uint16_t v = samples[n];
    chunk[1] = digits[(v >> 12) & 0xF];
    chunk[2] = digits[(v >> 8) & 0xF];
    chunk[3] = digits[(v >> 4) & 0xF];
    chunk[4] = digits[v & 0xF];
    out.append(chunk, 5);
    // With 20 samples the line break follows sample 16, and the closing CR LF ends the line of the
    // other 4; full lines are 16 × 5 + 2 = 82 bytes.
    if ((n + 1) % 16 == 0) out += kCrLf;
  }
  if (count % 16 != 0) out += kCrLf;
}

void WriteWholeFile(const std::string &fileName, const std::string &text) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Не удалось создать файл «" + fileName + "»");
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the stream, so the check after it also catches a write that fails at the
  // flush.
  out.close();
  if (!out) throw EInOutError("Не удалось записать файл «" + fileName + "»");
}

}  // namespace

std::vector<std::string> Split(const std::string &text, char separator) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (true) {
    const size_t at = text.find(separator, from);
    if (at == std::string::npos) break;
    // Empty pieces between separators are kept, but a trailing separator adds none: "a,,b" gives
    // three pieces, "a,b," two, and an empty text none.
    pieces.emplace_back(text, from, at - from);
    from = at + 1;
  }
  if (from < text.size()) pieces.emplace_back(text, from, std::string::npos);
  return pieces;
}

int VeltaNormalize(int value) {
  // The product is formed in 32 unsigned bits and taken back as signed, so a negative value keeps
  // its sign: -1 gives -100.
  const int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(value) * 100u);  // 32-bit product
  // The conversion truncates toward zero: 2048 gives 100 - 50 = 50, 0 gives 100, 1 gives 99 (100 -
  // 0.024), and -4096 gives 200.
  const int t = static_cast<int>(100.0 - static_cast<double>(scaled) / 4096.0);
  // Values 4096 to 4136 truncate to 0, which becomes 1, so the result is never 0.
  return t == 0 ? 1 : t;
}

TReadSignals ReadMeasureFileSignals(const std::string &fileName) {
  return ParseFileText(ReadWholeFile(fileName), fileName, false);
}

TReadSignals ReadSeriesFileSignals(const std::string &fileName) {
  return ParseFileText(ReadWholeFile(fileName), fileName, true);
}

TReadSignals ReadMeasureTextSignals(const std::string &text, bool series, const std::string &fileName) {
  return ParseFileText(text, fileName, series);
}

TReadSignals ReadStoredTextSignals(const std::string &storedText) {
  // The buffer is shared by all measurements of the text (it is not cleared when one closes), and
  // the normalised value of a measurement closed before any sample was read is 0.
  TReadSignals result;
  TSignalArray buffer{};
  int position = 0;
  int lastValue = 0;
  char token[4];
  int tokenLength = 0;

  auto close = [&]() {
    TReadSignal &s = result.emplace_back();
    s.samples = buffer;
    s.sampleCount = position;
    s.normalizedValue = lastValue;
    position = 0;
  };

  const size_t size = storedText.size();
  for (size_t i = 0; i < size; ++i) {
    const char c = storedText[i];
    // Line breaks and "h" markers are skipped, so a token is any four other characters in a row,
    // even across a line break.
    if (c == '\r' || c == '\n' || c == 'h') continue;
    if (c == '@') {
      // Only the first "@" of a run closes, so "@@@" closes one measurement; an "@" at the very
      // start closes an empty one.
      if (i > 0 && storedText[i - 1] == '@') continue;
      close();
      continue;
    }
    token[tokenLength++] = c;
    if (tokenLength < 4) continue;
    tokenLength = 0;
    uint32_t value = 0;
    const std::string_view piece(token, 4);
    // A token with a non-hex character throws with the 1-based position of its last character.
    if (!ParseHex(piece, value))
      throw EConvertError("Сохранённое измерение, позиция " + std::to_string(i + 1) + ": " + Quote(piece) +
                          " не является шестнадцатеричным числом");
    if (position >= kSamplesPerMeasurement)
      throw ERangeError("Сохранённое измерение, позиция " + std::to_string(i + 1) +
                        ": в одном измерении больше " + std::to_string(kSamplesPerMeasurement) + " отсчётов");
    buffer[static_cast<size_t>(position++)] = static_cast<uint16_t>(value);
    lastValue = VeltaNormalize(static_cast<int>(value));
  }
  // The last measurement is closed here, so an empty text gives one measurement with no samples;
  // characters of an unfinished token are not stored.
  close();
  return result;
}

void FillSignal(TGridView &grid, const uint16_t *samples, size_t count, int row) {
  // Columns only grow: in a grid wider than count, the extra cells of this row keep their texts.
  if (static_cast<int>(count) > grid.ColCount()) grid.SetColCount(static_cast<int>(count));
  if (row >= grid.RowCount()) grid.SetRowCount(row + 1);
  // Samples are written as unsigned decimal numbers.
  for (size_t n = 0; n < count; ++n) grid.SetCell(row, static_cast<int>(n), std::to_string(samples[n]));
}

std::string MakeMeasureFileHeader(int periodMks, int points) {
  // The header ends with the "DATA:" line that ParseFileText waits for before reading samples.
  return std::string("ADC: 12\r\n") + "Vref: 4,096 B\r\n" + "Period: " + std::to_string(periodMks) +
         " mks\r\n" + "Points: " + std::to_string(points) + "\r\n" + "DATA:\r\n";
}

std::string MakeStoredText(const TSignalArrays &signals) {
  std::string out;
  // Each measurement takes kSamplesPerMeasurement / 16 lines of 82 bytes, plus 5 bytes for "@@@"
  // and CR LF; this only reserves capacity.
  out.reserve(signals.size() * (static_cast<size_t>(kSamplesPerMeasurement) / 16 * 82 + 5));
  for (size_t i = 0; i < signals.size(); ++i) {
    // "@@@" goes only between measurements: a series file read by ParseFileText sees it as a
    // separator line, and ReadStoredTextSignals closes on its first "@".
    if (i > 0) out += "@@@\r\n";
    AppendSamples(out, signals[i].data(), signals[i].size());
  }
  return out;
}

std::string MakeStoredText(const std::vector<std::vector<uint16_t>> &signals) {
  std::string out;
  for (size_t i = 0; i < signals.size(); ++i) {
    if (i > 0) out += "@@@\r\n";
    AppendSamples(out, signals[i].data(), signals[i].size());
  }
  return out;
}

void WriteMeasureFile(const std::string &fileName, const TSignalArrays &signals, int periodMks, int points) {
  WriteWholeFile(fileName, MakeMeasureFileHeader(periodMks, points) + MakeStoredText(signals));
}

void WriteStoredTextFile(const std::string &fileName, const std::string &storedText, int periodMks,
                         int points) {
  WriteWholeFile(fileName, MakeMeasureFileHeader(periodMks, points) + storedText + kCrLf);
}

std::string MakeMeasureFileName(const std::string &person, const std::string &date, const std::string &time,
                                bool female, int age, const std::string &extension) {
  auto replaced = [](std::string text, const char *what, char by) {
    for (char &c : text)
      if (c != 0 && std::strchr(what, c)) c = by;
    return text;
  };
  // Fields are person, date, time, sex letter and age joined by "_", the order
  // TryParseMeasureFileName reads back; a time written with colons gets dots.
  return replaced(person, "/\\", '-') + "_" + replaced(date, ":/\\", '.') + "_" +
         replaced(time, ":/\\", '.') + "_" + (female ? "Ж" : "М") + "_" + std::to_string(age) + "." +
         extension;
}

bool TryParseMeasureFileName(const std::string &fileName, TMeasureFileName &result) {
  std::string name = fileName;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  const size_t underscore = name.rfind('_');
  // The extension is cut only when the last dot follows the last underscore, so a name without an
  // extension keeps its dotted date and time.
  if (dot != std::string::npos && (underscore == std::string::npos || dot > underscore)) name.erase(dot);
  const std::vector<std::string> fields = Split(name, '_');
  // Five fields are needed: 0 is the person, 3 the sex letter and 4 the age; date and time are not
  // checked and extra fields are ignored, so "dir/A_d_t_Ж_42.brt" gives person A, female, age 42.
  if (fields.size() < 5) return false;
  int age = 0;
  const std::string &ageText = fields[4];
  auto [ptr, ec] = std::from_chars(ageText.data(), ageText.data() + ageText.size(), age);
  // The age field must be whole digits, with an optional minus; blanks or a plus fail.
  if (ageText.empty() || ec != std::errc() || ptr != ageText.data() + ageText.size()) return false;
  result.person = fields[0];
  result.sexLetter = fields[3];
  // Any letter other than "М" counts as female.
  result.sex = fields[3] == "М" ? kSexMale : kSexFemale;
  result.age = age;
  return true;
}

TMeasureFileName ParseMeasureFileName(const std::string &fileName) {
  TMeasureFileName result;
  if (!TryParseMeasureFileName(fileName, result))
    throw EConvertError("Имя файла «" + fileName +
                        "» не содержит лица, даты, времени, пола и возраста через «_»");
  return result;
}
