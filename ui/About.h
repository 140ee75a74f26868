// TfAbout: the About window: what the program is, and the maker, distributor, links and phone of
// this installation, read from Data/about.ini.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;
class QPushButton;

// The installation's data shown in the About window (section [About] of Data/about.ini); every
// value missing there keeps its neutral placeholder.
struct TAboutInfo {
  QString ProductUrl = QStringLiteral("https://example.org/");
  QString MakerName = QStringLiteral("Разработчик программы");
  QString MakerAddress = QStringLiteral("Почтовый адрес разработчика");
  QString DistributorName = QStringLiteral("Поставщик комплекса");
  QString DistributorAddress = QStringLiteral("Почтовый адрес поставщика");
  QString DistributorUrl = QStringLiteral("https://example.org/");
  QString DistributorEmail = QStringLiteral("info@example.org");
  QString Phone = QStringLiteral("+0 000 000-00-00");

  static TAboutInfo Read(const QString &iniPath);
  static QString DefaultPath();  // Data/about.ini beside the program
};

// Opens a link of the About window through the system: web addresses (http, https) in the
// browser, mail addresses (mailto) in the mail program. Anything else is refused (false): the
// settings file must not be able to start a program.
bool OpenAboutLink(const QUrl &url);

class TfAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfAbout(const TAboutInfo &info, QWidget *parent = nullptr);

  QLabel *lDescription = nullptr;
  QLabel *lSarvo = nullptr;  // the product's web link
  QLabel *lMakerRights = nullptr;
  QLabel *lMaker = nullptr;
  QLabel *lDistributorRights = nullptr;
  QLabel *lDistributor = nullptr;
  QLabel *lDistributorUrl = nullptr;   // the distributor's web link
  QLabel *lMailCaption = nullptr;      // "e-mail:"
  QLabel *lDistributorMail = nullptr;  // the distributor's mail link, on the caption's line
  QLabel *lPhone = nullptr;
  QPushButton *bClose = nullptr;
};

// Creates the About window with Data/about.ini, shows it modally and frees it; a failure is
// reported with "Не удалось показать окно о программе: " and the error.
void ShowAbout(QWidget *parent);
