/*
 * Turns measurement signals from stored texts, measurement files or in-memory arrays into checked
 * EDF+ segments, and writes a whole recording through EDFlib. All three segment builders pass
 * through SegmentsOfRead, which names segments by prefix and running number and rejects empty
 * measurements and codes above the digital maximum, so segments built there reach WriteEdfFile
 * with values that a cast to short keeps unchanged. WriteEdfFile sets the header, then writes
 * every annotation, then every data record, then closes the handle. Failures in the header and
 * annotation steps are collected in one flag and reported together. Header texts pass through
 * EdfAscii, which transliterates Cyrillic letters with the local Latin table.
 */
#include "export/EdfRecording.h"

#include "engine/EngineErrors.h"
#include "engine/MeasText.h"
#include "export/ExportError.h"
#include "export/OutputFile.h"

#include <edflib.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace EdfFormat {
const char *const Label = "SARVO ADC";
const char *const Dimension = "mV";
const char *const Equipment = "SARVO";
const QString EndAnnotation = QStringLiteral("Конец записи");
}  // namespace EdfFormat

namespace {

const QString kUnreadable = QStringLiteral("Запись «%1» не читается: %2");
const QString kNoSamples = QStringLiteral("Запись «%1»: в измерении %2 нет отсчётов.");
const QString kOutOfRange =
    QStringLiteral("Запись «%1»: отсчёт %2 измерения %3 равен %4, а преобразователь даёт коды 0 … 4095.");
const QString kEmpty = QStringLiteral("Нет измерений для записи в EDF+.");
const QString kBadDate = QStringLiteral("Дата записи %1 вне диапазона формата EDF+ (1985 … 2084).");
const QString kEdfFailed = QStringLiteral("Не удалось записать файл EDF+ «%1»: %2");

// Builds one segment per measurement. m + 1 serves as both the annotation number and the
// measurement number in messages, so the first measurement is "<prefix>1". Only the first
// sampleCount samples are copied.
std::vector<TEdfSegment> SegmentsOfRead(const TReadSignals &signalList, const QString &source,
                                        const QString &prefix) {
  std::vector<TEdfSegment> segments;
  segments.reserve(signalList.size());
  for (size_t m = 0; m < signalList.size(); ++m) {
    const TReadSignal &s = signalList[m];
    if (s.sampleCount <= 0) throw TExportError(TExportError::ekRecording, kNoSamples.arg(source).arg(m + 1));
    TEdfSegment segment;
    segment.Annotation = prefix + QString::number(m + 1);
    segment.Samples.assign(s.samples.begin(), s.samples.begin() + s.sampleCount);
    // Codes are unsigned, so only the upper bound can be broken. The message gives the 1-based
    // sample position: in measurement 2, a third sample equal to 5000 is reported as sample 3,
    // measurement 2, value 5000.
    const auto bad = std::find_if(segment.Samples.begin(), segment.Samples.end(),
                                  [](uint16_t v) { return v > EdfFormat::kDigitalMax; });
    if (bad != segment.Samples.end())
      throw TExportError(TExportError::ekRecording,
                         kOutOfRange.arg(source).arg(bad - segment.Samples.begin() + 1).arg(m + 1).arg(*bad));
    segments.push_back(std::move(segment));
  }
  return segments;
}

// Maps the negative handle returned by edfopen_file_writeonly to a Russian reason. Any other code
// is shown by its number.
QString EdfErrorText(int code) {
  switch (code) {
    case EDFLIB_MALLOC_ERROR: return QStringLiteral("не хватает памяти");
    case EDFLIB_NO_SUCH_FILE_OR_DIRECTORY: return QStringLiteral("файл не открывается для записи");
    case EDFLIB_MAXFILES_REACHED: return QStringLiteral("открыто слишком много файлов");
    case EDFLIB_FILE_ALREADY_OPENED: return QStringLiteral("файл уже открыт");
    default: return QStringLiteral("ошибка EDFlib %1").arg(code);
  }
}

// Transliteration of the Russian letters (lower case; an upper-case letter gives its form with the
// first character upper-cased).
const char *Latin(QChar lower) {
  static const char *const table[] = {"a",  "b",  "v",  "g",    "d", "e", "zh", "z", "i",  "y", "k",
                                      "l",  "m",  "n",  "o",    "p", "r", "s",  "t", "u",  "f", "kh",
                                      "ts", "ch", "sh", "shch", "",  "y", "",   "e", "yu", "ya"};
  // The table holds one entry per code point from U+0430 to U+044F, in order. ё lies outside that
  // run and is handled separately. Any other character yields null, and EdfAscii then writes "?".
  const ushort u = lower.unicode();
  if (u >= 0x0430 && u <= 0x044F) return table[u - 0x0430];
  if (u == 0x0451) return "e";  // ё
  return nullptr;
}

}  // namespace

// Summed over all segments. WriteEdfFile uses it both to reject an empty recording and to place
// the end annotation.
size_t TEdfRecording::SampleCount() const {
  size_t n = 0;
  for (const TEdfSegment &s : Segments) n += s.Samples.size();
  return n;
}

std::vector<TEdfSegment> SegmentsOfStoredText(const std::string &storedText, const QString &source,
                                              const QString &prefix) {
  TReadSignals signalList;
  try {
    // Errors of the engine reader become ekRecording errors naming source, so callers only ever
    // see TExportError.
    signalList = ReadStoredTextSignals(storedText);
  } catch (const EEngineError &e) {
    throw TExportError(TExportError::ekRecording, kUnreadable.arg(source, QString::fromStdString(e.what())));
  }
  return SegmentsOfRead(signalList, source, prefix);
}

std::vector<TEdfSegment> SegmentsOfFile(const QString &fileName, const QString &prefix) {
  // Only the file name without its folder appears in messages.
  const QString source = QFileInfo(fileName).fileName();
  TReadSignals signalList;
  try {
    const std::string name = QFile::encodeName(fileName).toStdString();
    // The extension alone picks the reader. "brt3" in any letter case goes to the series reader,
    // and every other extension goes to the measurement-file reader.
    signalList = QFileInfo(fileName).suffix().compare(QLatin1String("brt3"), Qt::CaseInsensitive) == 0
                     ? ReadSeriesFileSignals(name)
                     : ReadMeasureFileSignals(name);
  } catch (const EEngineError &e) {
    throw TExportError(TExportError::ekRecording, kUnreadable.arg(source, QString::fromStdString(e.what())));
  }
  return SegmentsOfRead(signalList, source, prefix);
}

std::vector<TEdfSegment> SegmentsOfSignals(const TSignalArrays &signalList, const QString &prefix) {
  // Every array is taken as a full measurement of kSamplesPerMeasurement samples. The fixed source
  // text names the device series in messages.
  TReadSignals read(signalList.size());
  for (size_t i = 0; i < signalList.size(); ++i) {
    read[i].samples = signalList[i];
    read[i].sampleCount = kSamplesPerMeasurement;
  }
  return SegmentsOfRead(read, QStringLiteral("серия прибора"), prefix);
}

std::string EdfAscii(const QString &text) {
  std::string out;
  for (const QChar c : text) {
    // ASCII characters, control characters included, are copied unchanged.
    if (c.unicode() < 0x80) {
      out += char(c.unicode());
      continue;
    }
    const char *latin = Latin(c.toLower());
    if (!latin) {
      out += '?';
      continue;
    }
    std::string part(latin);
    // An upper-case letter is looked up by its lower-case form and then gets its first Latin
    // character capitalised, so "Ж" gives "Zh". Table entries that are empty strings add nothing,
    // and the empty check keeps part[0] from being touched on them.
    if (c.isUpper() && !part.empty()) part[0] = char(std::toupper(static_cast<unsigned char>(part[0])));
    out += part;
  }
  return out;
}

void WriteEdfFile(const QString &fileName, const TEdfRecording &recording) {
  const size_t total = recording.SampleCount();
  // Both checks run before EDFlib opens the file, so an empty recording or an out-of-range date
  // creates nothing at fileName.
  if (recording.Segments.empty() || total == 0) throw TExportError(TExportError::ekRecording, kEmpty);
  const QDate day = recording.Start.date();
  if (!day.isValid() || day.year() < 1985 || day.year() > 2084)
    throw TExportError(TExportError::ekRecording,
                       kBadDate.arg(recording.Start.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
  const QString shown = QDir::toNativeSeparators(fileName);
  const QByteArray path = QFile::encodeName(fileName);
  const int handle = edfopen_file_writeonly(path.constData(), EDFLIB_FILETYPE_EDFPLUS, 1);
  if (handle < 0) throw TExportError(TExportError::ekWrite, kEdfFailed.arg(shown, EdfErrorText(handle)));

  bool ok = true;
  // Each EDFlib call still runs after an earlier failure, because its result is evaluated before
  // check is entered. The flag only remembers that some step failed, and the generic reason set
  // below is reported for it.
  auto check = [&ok](int result) { ok = ok && result == 0; };
  check(edf_set_datarecord_duration(handle, EdfFormat::kRecordDuration10us));
  check(edf_set_samplefrequency(handle, 0, EdfFormat::kSamplesPerRecord));
  check(edf_set_digital_minimum(handle, 0, EdfFormat::kDigitalMin));
  check(edf_set_digital_maximum(handle, 0, EdfFormat::kDigitalMax));
  check(edf_set_physical_minimum(handle, 0, EdfFormat::kPhysicalMin));
  check(edf_set_physical_maximum(handle, 0, EdfFormat::kPhysicalMax));
  check(edf_set_label(handle, 0, EdfFormat::Label));
  check(edf_set_physical_dimension(handle, 0, EdfFormat::Dimension));
  const QTime time = recording.Start.time();
  check(edf_set_startdatetime(handle, day.year(), day.month(), day.day(), time.hour(), time.minute(),
                              time.second()));
  // An empty code is written as "X", the unknown marker.
  const std::string code =
      recording.PatientCode.isEmpty() ? std::string("X") : EdfAscii(recording.PatientCode);
  check(edf_set_patientcode(handle, code.c_str()));
  // Name, sex and birth date are written only together with a name. A sex other than 0 or 1, or a
  // birth year outside 1800 … 3000, is left out rather than failing the write.
  if (!recording.PatientName.isEmpty()) {
    check(edf_set_patientname(handle, EdfAscii(recording.PatientName).c_str()));
    if (recording.Sex == 0 || recording.Sex == 1) check(edf_set_gender(handle, recording.Sex));
    const QDate b = recording.BirthDay;
    if (b.isValid() && b.year() >= 1800 && b.year() <= 3000)
      check(edf_set_birthdate(handle, b.year(), b.month(), b.day()));
  }
  if (!recording.AdminCode.isEmpty()) check(edf_set_admincode(handle, EdfAscii(recording.AdminCode).c_str()));
  check(edf_set_equipment(handle, EdfFormat::Equipment));
  if (!recording.RecordingInfo.isEmpty())
    check(edf_set_recording_additional(handle, EdfAscii(recording.RecordingInfo).c_str()));
  // The samples of all measurements, the last record filled up with the last sample.
  const size_t records = (total + EdfFormat::kSamplesPerRecord - 1) / EdfFormat::kSamplesPerRecord;
  // One annotation signal holds one annotation per data record: a very short recording with several
  // measurements needs more of them.
  const size_t annotations = recording.Segments.size() + 1;
  // Example: 3 segments need 4 annotations. With only 2 data records that gives (4 + 2 − 1) / 2 =
  // 2 annotation signals, and never more than 64.
  if (annotations > records)
    check(edf_set_number_of_annotation_signals(
        handle, int(std::min<size_t>(64, (annotations + records - 1) / records))));
  std::vector<short> samples;
  samples.reserve(records * EdfFormat::kSamplesPerRecord);
  for (const TEdfSegment &s : recording.Segments)
    for (uint16_t v : s.Samples) samples.push_back(short(v));
  // Example with three full measurements: 196608 samples give (196608 + 49) / 50 = 3933 records,
  // so 42 copies of the last sample pad the final record. back() has an element because total was
  // checked to be above zero.
  samples.resize(records * EdfFormat::kSamplesPerRecord, samples.back());

  // Annotations: onsets in EDFlib's units of 100 µs (a sample is 152.6 µs = 1.526 units), rounded to the
  // nearest.
  auto onsetOf = [](size_t sample) { return static_cast<long long>((sample * 1526 + 500) / 1000); };
  // Each onset is the running sample count before its segment. A second segment after 65536
  // samples starts at (65536 × 1526 + 500) / 1000 = 100008 units. The end annotation uses the
  // total, which lies just past the last recorded sample.
  size_t start = 0;
  for (const TEdfSegment &s : recording.Segments) {
    // Once one annotation fails, the remaining ones are skipped; all of them are written before
    // any data record.
    if (ok) ok = edfwrite_annotation_utf8(handle, onsetOf(start), -1, s.Annotation.toUtf8().constData()) == 0;
    start += s.Samples.size();
  }
  if (ok)
    ok = edfwrite_annotation_utf8(handle, onsetOf(total), -1,
                                  EdfFormat::EndAnnotation.toUtf8().constData()) == 0;

  // This reason stays for failures in the header or annotation steps; only a failed record write
  // or close replaces it.
  QString reason = QStringLiteral("EDFlib не приняла параметры записи");
  // Records are written in order, each taking the next 50 samples of the padded buffer, and
  // writing stops at the first failure.
  for (size_t r = 0; ok && r < records; ++r) {
    if (edfwrite_digital_short_samples(handle, samples.data() + r * EdfFormat::kSamplesPerRecord) != 0) {
      ok = false;
      reason = QStringLiteral("ошибка записи на диск");
    }
  }
  // The file is closed even after a failure, so the handle is released. A close error is reported
  // only when nothing failed earlier, which keeps the first reason.
  if (edfclose_file(handle) != 0 && ok) {
    ok = false;
    reason = QStringLiteral("ошибка при закрытии файла");
  }
  if (!ok) throw TExportError(TExportError::ekWrite, kEdfFailed.arg(shown, reason));
}

void SaveEdfRecording(const QString &path, const TEdfRecording &recording, bool overwrite) {
  // WriteEdfFile writes to the temporary path that WriteOutputFile reserves. Any error it throws
  // therefore removes that file and leaves path as it was.
  WriteOutputFile(path, overwrite,
                  [&](const QString &temporaryPath) { WriteEdfFile(temporaryPath, recording); });
}
