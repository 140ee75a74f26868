/*
 * Implements the report engine. A template is parsed once by the mustache library and kept in a
 * shared TParsed. At each render, the variables and datasets become a mustache data tree with
 * derived grade, line, pair and digit fields, and the escaped HTML result is laid out by a
 * QTextDocument at LayoutDpi. PaintPages then scales that fixed layout onto any paged device page
 * by page and adds a page-number footer. A template must be loaded before RenderHtml,
 * MakeDocument, Print or ExportPdf, and LoadFromText replaces the loaded template only after the
 * new one parses.
 */
#include "report/TavReport.h"

#include "report/ReportError.h"
#include "report/ReportTemplates.h"

#include <kainjow/mustache.hpp>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace mst = kainjow::mustache;

// Holds the parsed template together with the name used in error messages and as the folder for
// pictures. It also keeps the text as it was given, which TemplateText returns and in which a
// render-time error is located.
struct TTavReport::TParsed {
  explicit TParsed(const std::string &text) : Template(text) {}
  mst::mustache Template;
  QString FileName;
  QString Text;
};

namespace {

// Points reserved at the foot of every page for the page number.
constexpr double kFooterPoints = 16.0;

// Converts to UTF-8; every name and value handed to the mustache library passes through here.
std::string U8(const QString &text) { return text.toStdString(); }

// Every value is printed as text: markup characters become numeric or named references that
// Qt's HTML reader knows.
std::string Escape(const std::string &text) {
  std::string out;
  // Reserves an eighth extra for the longer entity references; any further growth reallocates as
  // usual.
  out.reserve(text.size() + text.size() / 8);
  // Works byte by byte. UTF-8 continuation and lead bytes are all 0x80 or above, so they never
  // match the five ASCII characters and pass through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

mst::data Flag(bool value) {
  // These are real booleans, so a {{#name}} section is skipped and {{^name}} is shown for false.
  return mst::data(value ? mst::data::type::bool_true : mst::data::type::bool_false);
}

// Only integer types count. A double or a numeric string takes the text path in AddValue and gets
// no grade fields.
bool IsIntegral(const QVariant &value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
  }
}

// <name>Text, <name>Color, <name>Shade and <name>Is1 ... <name>Is5 of a grade code.
void AddGradeFields(mst::data &object, const std::string &name, int code) {
  const QString text = ReportGrades::Text(code);
  // An empty text (a code below 1) becomes false so a template can test {{#nameText}}. For
  // example, code 4 gives nameText "4", nameIs4 true and the other four Is flags false.
  object.set(name + "Text", text.isEmpty() ? Flag(false) : mst::data(U8(text)));
  object.set(name + "Color", U8(ReportGrades::Color(code)));
  object.set(name + "Shade", U8(ReportGrades::Shade(code)));
  for (int k = 1; k <= 5; ++k) object.set(name + "Is" + std::to_string(k), Flag(code == k));
}

// A value and the fields derived from it, into OBJECT.
void AddValue(mst::data &object, const QString &qname, const QVariant &value) {
  const std::string name = U8(qname);
  // Invalid and null values become false, so sections on them are skipped.
  if (!value.isValid() || value.isNull()) {
    object.set(name, Flag(false));
    return;
  }
  // Handled before the text path, which would otherwise print a bool as "true" or "false".
  if (value.typeId() == QMetaType::Bool) {
    object.set(name, Flag(value.toBool()));
    return;
  }
  if (IsIntegral(value)) {
    const qlonglong number = value.toLongLong();
    object.set(name, U8(QString::number(number)));
    // The clamp keeps the int conversion in range while the field itself keeps the full number.
    // For example, 5000000000 prints as is but gets the grade fields of 1000, that is, the colour
    // for a code above 5.
    AddGradeFields(object, name, int(std::clamp<qlonglong>(number, -1000, 1000)));
    return;
  }
  QString text = value.toString();
  // CR LF and lone CR become LF first, so the split below sees a single separator.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Checked after normalisation; an empty text is false, like null.
  if (text.isEmpty()) {
    object.set(name, Flag(false));
    return;
  }
  object.set(name, U8(text));
  if (text.contains(QLatin1Char('\n'))) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // A trailing newline would leave an empty last line, so it is dropped: "a\nb\n" gives two
    // lines, not three.
    if (lines.last().isEmpty()) lines.removeLast();
    mst::data list(mst::data::type::list), pairs(mst::data::type::list);
    for (int i = 0; i < lines.size(); ++i) {
      mst::data line;
      // Each line goes through AddValue itself, so a line of digits gets its own Digits and an
      // empty line is false.
      AddValue(line, QStringLiteral("Line"), lines[i]);
      list.push_back(line);
      // Lines are grouped two by two. For example, lines a, b, c give the pairs (a, b) and (c,
      // false), because the missing Second is an empty string that AddValue turns into false.
      if (i % 2 == 0) {
        mst::data pair;
        AddValue(pair, QStringLiteral("First"), lines[i]);
        AddValue(pair, QStringLiteral("Second"), i + 1 < lines.size() ? lines[i + 1] : QString());
        pairs.push_back(pair);
      }
    }
    object.set(name + "Lines", list);
    object.set(name + "Pairs", pairs);
  }
  // Applies only when every character is an ASCII digit (the text is non-empty here). "305" gives
  // three Code items 3, 0 and 5, each with grade fields, so the 0 gets empty text and white.
  if (std::all_of(text.cbegin(), text.cend(),
                  [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
    mst::data digits(mst::data::type::list);
    for (QChar c : text) {
      mst::data digit;
      AddValue(digit, QStringLiteral("Code"), c.digitValue());
      digits.push_back(digit);
    }
    object.set(name + "Digits", digits);
  }
}

// The layout happens at LayoutDpi on an image, whatever the output device: a report breaks into
// the same pages on screen, on paper and in PDF.
QPaintDevice *LayoutDevice() {
  // Built once on first use. The 1x1 image is never painted; it serves only for its resolution.
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    // 96 dpi divided by 0.0254 metres per inch is 3779.5, which rounds to 3780 dots per metre.
    const int dotsPerMeter = qRound(TTavReport::LayoutDpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return &device;
}

// Qt's document that also finds pictures by plain paths (C:\...\Pict1.bmp is no URL).
class TReportDocument : public QTextDocument {
protected:
  // For images, the local file of a file URL, or else the raw name, is tried as a path first. If
  // no image loads from it, Qt's own lookup follows, relative to the base URL that MakeDocument
  // sets.
  QVariant loadResource(int type, const QUrl &name) override {
    if (type == QTextDocument::ImageResource) {
      const QString path = name.isLocalFile() ? name.toLocalFile() : name.toString();
      QImage image(path);
      if (!image.isNull()) return image;
    }
    return QTextDocument::loadResource(type, name);
  }
};

// Turns the parser's message ("Unclosed section \"x\" at 120") into a typed error with its line.
[[noreturn]] void ThrowSyntaxError(const std::string &message, const std::string &text,
                                   const QString &fileName) {
  // Splits the message as kind, an optional quoted tag and "at" followed by the byte offset into
  // the UTF-8 text: capture 1 is the kind, capture 2 the tag, capture 3 the offset.
  static const QRegularExpression pattern(QStringLiteral("^(.*?)(?: \"(.*)\")? at (\\d+)$"));
  const QRegularExpressionMatch match = pattern.match(QString::fromStdString(message));
  int line = 0;
  QString detail = QStringLiteral("неверная разметка шаблона");
  if (match.hasMatch()) {
    const size_t position = std::min<size_t>(match.captured(3).toULongLong(), text.size());
    line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(position), '\n'));
    const QString kind = match.captured(1), tag = match.captured(2);
    // Kinds not listed keep the generic detail but still get their line.
    if (kind == QLatin1String("Unclosed tag"))
      detail = QStringLiteral("тег не закрыт");
    else if (kind == QLatin1String("Unclosed section"))
      detail = QStringLiteral("раздел «%1» не закрыт").arg(tag);
    else if (kind == QLatin1String("Unopened section"))
      detail = QStringLiteral("закрывается раздел «%1», который не был открыт").arg(tag);
    else if (kind == QLatin1String("Invalid set delimiter tag"))
      detail = QStringLiteral("неверная смена разделителей");
  }
  // Without a match the line stays 0, which leaves the line out of what().
  throw TReportTemplateError(TReportTemplateError::rtkSyntax, fileName, line, detail);
}

}  // namespace

TTavReport::TTavReport() = default;
TTavReport::~TTavReport() = default;

void TTavReport::LoadTemplate(const QString &name) { LoadFromFile(ReportTemplates::Path(name)); }

void TTavReport::LoadFromFile(const QString &path) {
  const QFileInfo info(path);
  // Missing and unreadable are told apart: a path that exists but is a folder, or cannot be
  // opened, counts as unreadable.
  if (!info.exists()) throw TReportTemplateError(TReportTemplateError::rtkMissing, path);
  QFile file(path);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly))
    throw TReportTemplateError(TReportTemplateError::rtkUnreadable, path);
  const QByteArray bytes = file.readAll();
  // A read error after a successful open also counts as unreadable.
  if (file.error() != QFileDevice::NoError)
    throw TReportTemplateError(TReportTemplateError::rtkUnreadable, path);
  // The absolute path is kept so that relative picture paths resolve the same whatever the current
  // folder is.
  LoadFromText(QString::fromUtf8(bytes), info.absoluteFilePath());
}

void TTavReport::LoadFromText(const QString &text, const QString &fileName) {
  QString body = text;
  // A leading byte-order mark is removed so it is neither parsed nor passed into the HTML.
  if (body.startsWith(QChar(0xFEFF))) body.remove(0, 1);
  const std::string utf8 = U8(body);
  // The text is parsed into a new object, and FParsed is replaced only at the end, so a tag error
  // leaves the earlier template loaded.
  auto parsed = std::make_shared<TParsed>(utf8);
  // Escaped tags go through Escape instead of the library's own escaping.
  parsed->Template.set_custom_escape(Escape);
  if (!parsed->Template.is_valid()) ThrowSyntaxError(parsed->Template.error_message(), utf8, fileName);
  parsed->FileName = fileName;
  parsed->Text = text;
  FParsed = std::move(parsed);
}

bool TTavReport::IsLoaded() const { return FParsed != nullptr; }

const QString &TTavReport::FileName() const {
  // A static empty string keeps the returned reference valid when no template is loaded.
  static const QString none;
  return FParsed ? FParsed->FileName : none;
}

const QString &TTavReport::TemplateText() const {
  static const QString none;
  return FParsed ? FParsed->Text : none;
}

// Setting an existing name replaces its value.
void TTavReport::SetVariable(const QString &name, const QVariant &value) { FVariables.insert(name, value); }

QVariant TTavReport::Variable(const QString &name) const { return FVariables.value(name); }

// The whole dataset under that name is replaced, not merged.
void TTavReport::SetDataset(const QString &name, const TReportDataset &rows) { FDatasets[name] = rows; }

bool TTavReport::HasDataset(const QString &name) const { return FDatasets.count(name) > 0; }

QString TTavReport::RenderHtml(const QSizeF &pageSize) const {
  if (!FParsed) throw std::logic_error("report rendered before a template was loaded");
  mst::data root;
  // The page size in layout pixels, rounded down. PaintPages passes the printable area less the
  // footer band.
  root.set("PageWidth", std::to_string(qFloor(pageSize.width())));
  root.set("PageHeight", std::to_string(qFloor(pageSize.height())));
  mst::data grades(mst::data::type::list);
  // Grades lists the codes from 5 down to 1, each with Code and its derived fields.
  for (int code = 5; code >= 1; --code) {
    mst::data grade;
    AddValue(grade, QStringLiteral("Code"), code);
    grades.push_back(grade);
  }
  root.set("Grades", grades);
  // Variables are set after the built-in fields and datasets after the variables, so a later entry
  // of the same name replaces an earlier one. A variable named Grades, for instance, replaces the
  // built-in list.
  for (auto it = FVariables.cbegin(); it != FVariables.cend(); ++it) AddValue(root, it.key(), it.value());
  for (const auto &[name, rows] : FDatasets) {
    mst::data list(mst::data::type::list);
    int rowNo = 0;
    for (const TReportRow &row : rows) {
      mst::data item;
      // RowNo counts from 1 within each dataset and is set before the row's fields, so a field
      // named RowNo replaces it.
      item.set("RowNo", std::to_string(++rowNo));
      for (auto field = row.cbegin(); field != row.cend(); ++field)
        AddValue(item, field.key(), field.value());
      list.push_back(item);
    }
    root.set(U8(name), list);
  }
  const std::string html = FParsed->Template.render(root);
  // Some template errors surface only while rendering; they are located in the stored text just
  // like load errors.
  if (!FParsed->Template.is_valid())
    ThrowSyntaxError(FParsed->Template.error_message(), U8(FParsed->Text), FParsed->FileName);
  return QString::fromStdString(html);
}

std::unique_ptr<QTextDocument> TTavReport::MakeDocument(const QSizeF &pageSize) const {
  auto document = std::make_unique<TReportDocument>();
  // Layout on the fixed-resolution image makes pagination independent of the device that is
  // painted on later.
  document->documentLayout()->setPaintDevice(LayoutDevice());
  // With no document margin, the given page size is used in full.
  document->setDocumentMargin(0);
  QFont font = document->defaultFont();
  font.setPointSizeF(10);
  document->setDefaultFont(font);
  // Relative picture paths resolve against the template's folder; a text loaded with an empty name
  // gets no base URL.
  if (FParsed && !FParsed->FileName.isEmpty())
    document->setBaseUrl(QUrl::fromLocalFile(QFileInfo(FParsed->FileName).absolutePath() + QLatin1Char('/')));
  document->setPageSize(pageSize);
  document->setHtml(RenderHtml(pageSize));
  return document;
}

namespace {

int PaintPages(const TTavReport &report, QPainter &painter, QPagedPaintDevice *device) {
  // The number of device dots per layout pixel: a 600 dpi PDF writer gives 6.25 in each direction.
  const double scaleX = device->logicalDpiX() / TTavReport::LayoutDpi;
  const double scaleY = device->logicalDpiY() / TTavReport::LayoutDpi;
  // The footer height in layout pixels: 16 points × 96 / 72 is about 21.33.
  const double footer = kFooterPoints * TTavReport::LayoutDpi / 72.0;
  // The page is the device page converted to layout pixels, minus the footer band. For example,
  // 4960 device pixels at 600 dpi are 793.6 layout pixels.
  const QSizeF page(device->width() / scaleX, device->height() / scaleY - footer);
  const std::unique_ptr<QTextDocument> document = report.MakeDocument(page);
  const int pages = document->pageCount();
  QFont footerFont = document->defaultFont();
  footerFont.setPointSizeF(8);
  for (int i = 0; i < pages; ++i) {
    // Each page after the first needs a new device page; a refusal raises an output error with an
    // empty file name.
    if (i > 0 && !device->newPage()) throw TReportOutputError(QString());
    painter.save();
    painter.scale(scaleX, scaleY);
    // The document is one long layout, so page i is the band starting at i × page height.
    // Translating up by its top and clipping to it paints only that page.
    const QRectF view(0, i * page.height(), page.width(), page.height());
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    // Text defaults to black instead of the system palette's colour.
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(&painter, context);
    painter.restore();
    // The footer is drawn only when there is more than one page.
    if (pages > 1) {
      painter.save();
      // The font is bound to the device, so 8 points keep their size at the device's resolution.
      painter.setFont(QFont(footerFont, device));
      painter.setPen(QColor(0x60, 0x60, 0x60));
      // The footer band is the bottom strip of the device page, in device pixels, below the scaled
      // document area.
      const QRectF band(0, device->height() - footer * scaleY, device->width(), footer * scaleY);
      painter.drawText(band, Qt::AlignRight | Qt::AlignBottom,
                       QStringLiteral("Страница %1 из %2").arg(i + 1).arg(pages));
      painter.restore();
    }
  }
  return pages;
}

}  // namespace

int TTavReport::Print(QPagedPaintDevice *device) const {
  QPainter painter;
  // A null device, or one that refuses to begin painting, is an output error.
  if (!device || !painter.begin(device)) throw TReportOutputError(QString());
  const int pages = PaintPages(*this, painter, device);
  painter.end();
  return pages;
}

void TTavReport::ExportPdf(const QString &fileName, const QPageLayout &layout) const {
  QPdfWriter writer(fileName);
  writer.setPageLayout(layout);
  // At 600 dpi each layout pixel becomes 6.25 PDF device pixels.
  writer.setResolution(600);
  writer.setCreator(QStringLiteral("SARVO"));
  // The title is the template's file name without its folder and last extension; it is empty when
  // no template is loaded.
  writer.setTitle(QFileInfo(FileName()).completeBaseName());
  QPainter painter;
  if (!painter.begin(&writer)) throw TReportOutputError(fileName);
  PaintPages(*this, painter, &writer);
  // A failing end means the PDF file could not be finished.
  if (!painter.end()) throw TReportOutputError(fileName);
}

QPageLayout TTavReport::DefaultPageLayout() {
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                     QPageLayout::Millimeter);
}
