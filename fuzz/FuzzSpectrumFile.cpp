// The spectrum file: its format as the import dialog tells it, and the file
// read in every format, as a user may name any file. A file that reads
// gives information and a table that store as records.
#include "FuzzSupport.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CSpectrumFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  const QByteArray bytes = FuzzBytes(pData, pSize);
  const QString format = CSpectrumFile::FileFormatOf(bytes);
  FuzzExpect(format.isEmpty() || format == QLatin1String("ZQAscii") || format == QLatin1String("XYText"),
             "a file is of a known format or of none");
  for (const QString& read : {QStringLiteral("ZQAscii"), QStringLiteral("XYText")}) {
    CParamSet info;
    CGenericList data;
    if (CSpectrumFile::ReadSpectrumBytes(bytes, info, data, read) != 0) continue;
    try {
      (void)CRecordFile::Bytes(info);
      (void)CRecordFile::Bytes(data);
    } catch (const KvError&) {
      FuzzExpect(false, "what a spectrum file gives can be stored");
    }
  }
  return 0;
}
