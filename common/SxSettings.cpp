#include "common/SxSettings.h"

#include "common/IniValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

bool TSxSettings::Load(const QString &path, QString *error) {
  present = Present();
  QFile file(path);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("Не удалось прочитать файл настроек %1: %2").arg(path, file.errorString());
    return false;
  }
  TSxSettings read = *this;
  QXmlStreamReader xml(&file);
  bool rootSeen = false;
  while (xml.readNextStartElement()) {
    if (!rootSeen) {
      if (xml.name() != QLatin1String("settings")) {
        xml.raiseError(QStringLiteral("корневой элемент не settings"));
        break;
      }
      rootSeen = true;
      continue;  // descend into <settings>
    }
    const QString name = xml.name().toString();
    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    if (xml.hasError()) break;
    auto str = [&](const char *key, QString &field, bool &seen) {
      if (name == QLatin1String(key)) {
        field = text;
        seen = true;
      }
    };
    auto flag = [&](const char *key, bool &field, bool &seen) {
      if (name == QLatin1String(key) && ParseBoolText(text, field)) seen = true;
    };
    str("coridorNorm", read.coridorNorm, read.present.coridorNorm);
    str("freqDelt", read.freqDelt, read.present.freqDelt);
    str("freqDeltRange", read.freqDeltRange, read.present.freqDeltRange);
    str("fluctuation", read.fluctuation, read.present.fluctuation);
    str("numMeas", read.numMeas, read.present.numMeas);
    str("port", read.port, read.present.port);
    flag("version", read.version, read.present.version);
    flag("server", read.server, read.present.server);
    flag("semaphoreDelts", read.semaphoreDelts, read.present.semaphoreDelts);
    flag("age", read.age, read.present.age);
    flag("allowMeas", read.allowMeas, read.present.allowMeas);
  }
  if (!xml.hasError() && !rootSeen) xml.raiseError(QStringLiteral("нет элемента settings"));
  if (xml.hasError()) {
    if (error)
      *error = QStringLiteral("Файл настроек %1 повреждён (строка %2: %3); настройки не изменены.")
                   .arg(path)
                   .arg(xml.lineNumber())
                   .arg(xml.errorString());
    return false;
  }
  *this = read;
  return true;
}

bool TSxSettings::RememberPort(const QString &path, const QString &port, QString *error) {
  TSxSettings settings;
  if (!settings.Load(path, error)) return false;
  settings.port = port;
  return settings.Save(path, error);
}

bool TSxSettings::Save(const QString &path, QString *error) const {
  const QString dir = QFileInfo(path).absolutePath();
  QSaveFile file(path);
  if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly)) {
    if (error)
      *error = QStringLiteral("Не удалось записать файл настроек %1: %2").arg(path, file.errorString());
    return false;
  }
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("settings"));
  auto flag = [](bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); };
  xml.writeTextElement(QStringLiteral("coridorNorm"), coridorNorm);
  xml.writeTextElement(QStringLiteral("freqDelt"), freqDelt);
  xml.writeTextElement(QStringLiteral("freqDeltRange"), freqDeltRange);
  xml.writeTextElement(QStringLiteral("fluctuation"), fluctuation);
  xml.writeTextElement(QStringLiteral("numMeas"), numMeas);
  xml.writeTextElement(QStringLiteral("port"), port);
  xml.writeTextElement(QStringLiteral("version"), flag(version));
  xml.writeTextElement(QStringLiteral("server"), flag(server));
  xml.writeTextElement(QStringLiteral("semaphoreDelts"), flag(semaphoreDelts));
  xml.writeTextElement(QStringLiteral("age"), flag(age));
  xml.writeTextElement(QStringLiteral("allowMeas"), flag(allowMeas));
  xml.writeEndElement();
  xml.writeEndDocument();
  if (xml.hasError() || !file.commit()) {
    if (error)
      *error = QStringLiteral("Не удалось записать файл настроек %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}
