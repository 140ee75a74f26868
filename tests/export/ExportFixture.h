// A fresh database per test with a user, helpers that store raw measurings, and the EDF+ reader
// (EDFlib's own) that the tests compare the files with.
#pragma once

#include "common/AppPaths.h"
#include "engine/MeasText.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "tests/support/ResultRows.h"
#include "tests/support/TestDb.h"

#include <edflib.h>
#include <gtest/gtest.h>
#include <QDir>
#include <string>
#include <vector>

// The signal of measurement m of a test: every code 0 ... 4095 occurs, each measurement differs.
inline TSignalArray TestSignal(int m) {
  TSignalArray s{};
  for (size_t i = 0; i < s.size(); ++i) s[i] = uint16_t((i * 7 + size_t(m) * 1000 + (i >> 5)) % 4096);
  return s;
}
inline TSignalArrays TestSignals(int first, int count) {
  TSignalArrays list;
  for (int m = first; m < first + count; ++m) list.push_back(TestSignal(m));
  return list;
}

// What EDFlib's reader reports of a file.
struct TEdfRead {
  edf_hdr_struct hdr{};
  std::vector<int> samples;                                    // digital samples of signal 0
  std::vector<std::pair<long long, std::string>> annotations;  // onset (100 ns units), text
};

inline TEdfRead ReadEdf(const QString &path) {
  TEdfRead r;
  const QByteArray name = QFile::encodeName(path);
  const int rc = edfopen_file_readonly(name.constData(), &r.hdr, EDFLIB_READ_ALL_ANNOTATIONS);
  EXPECT_EQ(rc, 0) << "EDFlib refused " << path.toStdString() << ": filetype " << r.hdr.filetype;
  if (rc != 0) return r;
  r.samples.resize(size_t(r.hdr.signalparam[0].smp_in_file));
  EXPECT_EQ(edfread_digital_samples(r.hdr.handle, 0, int(r.samples.size()), r.samples.data()),
            int(r.samples.size()));
  for (long long i = 0; i < r.hdr.annotations_in_file; ++i) {
    edf_annotation_struct a{};
    edf_get_annotation(r.hdr.handle, int(i), &a);
    r.annotations.emplace_back(a.onset, a.annotation);
  }
  edfclose_file(r.hdr.handle);
  return r;
}

class ExportDbTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppDirForTesting(FDb.Dir());
    QDir(FDb.Dir()).mkpath(QStringLiteral("Data"));
    TDbSettings settings;
    settings.Path = FDb.Path();
    settings.Password.clear();
    ASSERT_TRUE(FDm.Start(settings));
    FUser = AddTestUser(FDm, QStringLiteral("Иванов Иван"), QDate(1980, 5, 17), 1);
  }
  void TearDown() override { SetAppDirForTesting(QString()); }

  // A raw measuring row; returns its key.
  qint64 AddMeasuring(const QDateTime &created, int step, const std::string &text, qint64 idResult = 0) {
    return FDm
        .Post(QStringLiteral("insert into MEASURINGS (ID_MEASURING, ID_RESULT, ID_PATIENT, DT_CREATE, STEP, "
                             "PERIOD, POINTS, DATA) values (0, :R, :P, :D, :S, 1526, 65536, :T) returning "
                             "ID_MEASURING"),
              {{QStringLiteral("R"), idResult},
               {QStringLiteral("P"), FUser},
               {QStringLiteral("D"), created},
               {QStringLiteral("S"), step},
               {QStringLiteral("T"), QByteArray::fromStdString(text)}})
        .Value(0, QStringLiteral("ID_MEASURING"))
        .toLongLong();
  }
  // A whole test of four measurements (signals first ... first + 3), as the session stores it.
  qint64 AddTest(const QDateTime &created, int first) {
    return AddMeasuring(created, 0, MakeStoredText(TestSignals(first, 4)));
  }
  qint64 AddResult(const QDateTime &created) {
    TResultRow row;
    row.Created = created;
    return AddTestResult(FDm, FUser, row);
  }
  QString Out(const QString &name) const { return QDir(FDb.Dir()).filePath(name); }

  TTestDb FDb;
  TfdmMain FDm;
  int FUser = 0;
};
