// The sample-information file another program writes for the file start
// mode: the input as "SampleInfo.Txt", a record taken from each section as
// a run takes one, and that record put back as a run that ended before its
// item puts it back.
//
// A record that was taken goes back into the file it left, unchanged since,
// and the next take gives the same information again.
#include <QFile>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "sampleprep/SampleInfoFile.h"

namespace {
// As the list hands a sample over: position, id, a comment and a dilution
// above 0.
CParamSet Template() {
  CParamSet info;
  info.Add(CParamDef::Make("SamplePos", 4, "Pos", "", 1, "", "", "", true, 600, 0), Variant("7"));
  info.Add(CParamDef::Make("SampleID", 4, "Sample ID", "", 1, "", "*", "", true, 3000, 0), Variant("S7"));
  info.Add(CParamDef::Make("Comment", 4, "Comment", "", 1, "", "", "", true, 0, 0), Variant(""));
  info.Add(CParamDef::Make("Dilution", 2, "Dilution", "", 1, "", ">0", "", true, 0, 0), Variant(10.0));
  return info;
}

QString Values(const CParamSet& pInfo) {
  QStringList values;
  for (int32_t i = 1; i <= pInfo.Count(); ++i) values << pInfo.Value(i).ToString();
  return values.join(QLatin1Char('|'));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  static QTemporaryDir folder;
  const QString path = SampleInfoFile::Path(folder.path());
  const CParamSet info = Template();
  for (const QString& header : {QStringLiteral("[Standards]"), QStringLiteral("[Samples]")}) {
    QFile::remove(path);
    {
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly)) return 0;
      file.write(FuzzBytes(pData, pSize));
    }
    CParamSet first;
    SampleInfoFile::ERecord record = SampleInfoFile::ERecord::NoneYet;
    SampleInfoFile::STakenRecord taken;
    if (SampleInfoFile::ReadSampleInfoRecord(path, header, info, first, record, {}, &taken) != 0 ||
        record != SampleInfoFile::ERecord::Taken)
      continue;
    bool returned = false;
    FuzzExpect(SampleInfoFile::ReturnRecord(path, taken, returned) == 0 && returned,
               "a record goes back into the file it left");
    CParamSet again;
    FuzzExpect(SampleInfoFile::ReadSampleInfoRecord(path, header, info, again, record, {}) == 0 &&
                   record == SampleInfoFile::ERecord::Taken && Values(again) == Values(first),
               "the record put back is the next one taken");
  }
  QFile::remove(path);
  return 0;
}
