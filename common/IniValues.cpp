#include "common/IniValues.h"

#include <QFileInfo>
#include <QSettings>
#include <climits>

namespace {
// Values are kept as plain text (no @Variant wrapping) so the file stays readable and editable.
QString KeyPath(const QString &section, const QString &key) {
  return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

bool ParseInteger(QString text, int &out) {
  text = text.trimmed();
  bool ok = false;
  qlonglong v = 0;
  if (text.startsWith(QLatin1Char('$')))
    v = text.mid(1).toLongLong(&ok, 16);
  else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    v = text.mid(2).toLongLong(&ok, 16);
  else
    v = text.toLongLong(&ok, 10);
  if (!ok || v < INT_MIN || v > INT_MAX) return false;
  out = int(v);
  return true;
}

bool ParseFloat(QString text, double &out) {
  text = text.trimmed();
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (ok) out = v;
  return ok;
}

}  // namespace

bool ParseBoolText(const QString &text, bool &out) {
  const QString t = text.trimmed();
  int v = 0;
  if (ParseInteger(t, v)) {
    out = v != 0;
    return true;
  }
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    out = true;
    return true;
  }
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    out = false;
    return true;
  }
  return false;
}

namespace {
// The text the writer of a type stores; false when the value does not convert.
bool TextOf(const QVariant &value, int valueType, QString &text) {
  bool ok = false;
  switch (valueType) {
    case ivInteger: {
      const int v = value.toInt(&ok);
      if (ok) text = QString::number(v);
      return ok;
    }
    case ivFloat:
    case ivCurrency: {
      double v = 0;
      if (value.typeId() == QMetaType::QString) {
        ok = ParseFloat(value.toString(), v);
      } else {
        v = value.toDouble(&ok);
      }
      if (ok) text = QString::number(v, 'g', 15);
      return ok;
    }
    case ivBoolean: {
      bool b = false;
      if (value.typeId() == QMetaType::QString) {
        if (!ParseBoolText(value.toString(), b)) return false;
      } else if (value.canConvert<bool>()) {
        b = value.toBool();
      } else {
        return false;
      }
      text = b ? QStringLiteral("1") : QStringLiteral("0");
      return true;
    }
    case ivString:
      if (!value.canConvert<QString>()) return false;
      text = value.toString();
      return true;
    default: return false;
  }
}
}  // namespace

bool WriteIniValue(const QString &iniFile, const QString &section, const QString &key, const QVariant &value,
                   int valueType) {
  if (iniFile.isEmpty() || key.isEmpty()) return false;
  QString text;
  if (!TextOf(value, valueType, text)) return false;
  QSettings ini(iniFile, QSettings::IniFormat);
  if (!ini.isWritable()) return false;
  ini.setValue(KeyPath(section, key), text);
  ini.sync();
  return ini.status() == QSettings::NoError;
}

QVariant ReadIniValue(const QString &iniFile, const QString &section, const QString &key,
                      const QVariant &defaultValue, int valueType) {
  if (iniFile.isEmpty() || !QFileInfo(iniFile).isFile()) return defaultValue;
  QSettings ini(iniFile, QSettings::IniFormat);
  if (ini.status() != QSettings::NoError) return defaultValue;
  const QVariant stored = ini.value(KeyPath(section, key));
  if (!stored.isValid()) return defaultValue;
  // A value with a comma reads back from QSettings as a list; rejoin it.
  const QString text = stored.typeId() == QMetaType::QStringList
                           ? stored.toStringList().join(QLatin1Char(','))
                           : stored.toString();
  switch (valueType) {
    case ivInteger: {
      int v = 0;
      return ParseInteger(text, v) ? QVariant(v) : defaultValue;
    }
    case ivFloat:
    case ivCurrency: {
      double v = 0;
      return ParseFloat(text, v) ? QVariant(v) : defaultValue;
    }
    case ivBoolean: {
      bool v = false;
      return ParseBoolText(text, v) ? QVariant(v) : defaultValue;
    }
    case ivString: return text;
    default: return defaultValue;
  }
}
