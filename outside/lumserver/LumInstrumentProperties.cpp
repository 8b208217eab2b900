// Every property of the simulated instrument, one row each: what the setup
// description says of it, which part owns it, how long a change takes, and
// how it is read and written. The setup description, the current setup,
// the current texts and every range check are made from these rows.
#include <cmath>

#include "kvbase/CStringUtil.h"
#include "CLumInstrument.h"

namespace {
// The shared result of rows whose change takes effect at once.
LumActionPtr Done() { return CLumActionQueue::Finished(QString()); }

// 0-based position of pItem in an option list, -1 when it is not there.
int ListPosition(const QString& pItem, const QString& pList) { return CStringUtil::IndexOfItem(pItem, pList) - 1; }

// In the order of ELumMode.
const QString kModes = QStringLiteral("{Fluor;Phos;Biolum}");
}  // namespace

// Each row names only the fields it sets; the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const std::vector<SLumProperty>& CLumInstrument::Properties() {
  using P = CLumInstrument;
  using V = SLumValue;
  using R = SLumProperty;
  // Builds the Set of a slit row: the width is written into the given member of mSet only after
  // the row's Move time (0.3 s) has passed. That time is queued behind other actions on the Slits
  // subsystem.
  auto slit = [](double SLumOptics::*pField) {
    return [pField](P& p, const R& r, const V& v) {
      const double width = v.Number;
      // The width is copied into the completion so it keeps the value that was set.
      return p.mQueue.Timed(r.Part, r.Move, [&p, pField, width](SLumAction&) { p.mSet.*pField = width; });
    };
  };
  // Slit rows take their allowed values from SlitValues instead of a fixed range text.
  auto slits = [](const P& p) { return CStringUtil::JoinList(p.SlitValues()); };
  auto filterNames = [](bool pExcitation) {
    return [pExcitation](const P& p) { return CStringUtil::JoinList(p.FilterNames(pExcitation)); };
  };
  // Without a wheel or a fast filter accessory only the open beam exists.
  auto filterFitted = [](bool pExcitation) {
    // A filter row counts as fitted unless its name list is exactly "Clear".
    return [pExcitation](const P& p) { return p.FilterNames(pExcitation) != QStringList{QStringLiteral("Clear")}; };
  };
  // The mirror counts as fitted only when OpticalAcc holds the word EmMirror.
  auto mirrorFitted = [](const P& p) { return p.HasWord(QStringLiteral("OpticalAcc"), "EmMirror"); };

  // Built once on the first call; FindProperty hands out pointers into it, which stay valid for
  // the rest of the program. Rows with Number or Flag point straight at a member instead of giving
  // Get and Set.
  static const std::vector<SLumProperty> sTable = {
      // ---- the setup description, in its order
      {.Id = "Lamp", .Caption = "Lamp", .DataType = 4, .Range = "{On;Off}", .Part = "Lamp",
       .Get = [](P& p) { return Variant(p.mSet.LampOn ? QStringLiteral("On") : QStringLiteral("Off")); },
       .Set = [](P& p, const R&, const V& v) {
         // The lamp-on time is taken only on a switch from off to on, so a repeated Lamp=On keeps
         // the first time.
         if (v.On && !p.mSet.LampOn) {
           p.mLampOnSince = p.Now();
         }
         p.mSet.LampOn = v.On;
         return Done();
       }},
      {.Id = "LumMode", .Caption = "Mode", .DataType = 4, .Range = kModes, .Part = "Detector", .Optics = true,
       .Get = [](P& p) { return Variant(CStringUtil::ItemAt(static_cast<int>(p.mSet.Mode) + 1, kModes)); },
       .Set = [](P& p, const R&, const V& v) {
         // kModes lists the modes in ELumMode order, so position 1 (Phos) casts to ELumMode::Phos.
         p.mSet.Mode = static_cast<ELumMode>(ListPosition(v.Text, kModes));
         return Done();
       }},
      {.Id = "PhosDelay", .Caption = "Delay", .DataType = 2, .Unit = "ms", .Format = "0.00",
       .Range = "[0.00;9000]", .Part = "Detector", .Check = ELumCheck::InPhosMode,
       .Number = [](P& p) -> double& { return p.mSet.PhosDelay; }},
      {.Id = "PhosCycle", .Caption = "Cycle", .DataType = 3, .Unit = "ms", .Format = "0", .Range = "[16;9980]",
       .Part = "Detector", .Check = ELumCheck::InPhosMode, .Number = [](P& p) -> double& { return p.mPhosCycle; }},
      {.Id = "PhosGate", .Caption = "Gate", .DataType = 2, .Unit = "ms", .Format = "0.00", .Range = "[0.01;500]",
       .Part = "Detector", .Check = ELumCheck::InPhosMode,
       .Number = [](P& p) -> double& { return p.mSet.PhosGate; }},
      {.Id = "PhosFlash", .Caption = "Flash", .DataType = 3, .Format = "0", .Range = "[1;10]", .Part = "Detector",
       .Check = ELumCheck::InPhosMode, .Number = [](P& p) -> double& { return p.mSet.PhosFlash; }},
      {.Id = "ExCorr", .Caption = "Ex. Correction", .DataType = 4, .Range = "{On;Off}", .Part = "Detector",
       .Flag = [](P& p) -> bool& { return p.mSet.ExCorr; }},
      {.Id = "ExWl", .Caption = "Ex. Wavelength", .DataType = 2, .Unit = "nm", .Format = "0.0", .Range = "[200;800]",
       .Part = "Mono", .Check = ELumCheck::AlsoZero, .Optics = true,
       .Get = [](P& p) { return Variant(p.mEx.At(p.Now())); },
       .Set = [](P& p, const R&, const V& v) { return p.MoveMonochromators(v.Number, 0, true, false); }},
      {.Id = "EmWl", .Caption = "Em. Wavelength", .DataType = 2, .Unit = "nm", .Format = "0.0", .Range = "[200;900]",
       .Part = "Mono", .Optics = true, .Get = [](P& p) { return Variant(p.mEm.At(p.Now())); },
       .Set = [](P& p, const R&, const V& v) { return p.MoveMonochromators(0, v.Number, false, true); }},
      {.Id = "ExSlit", .Caption = "Ex. Slit", .DataType = 2, .Unit = "nm", .Format = "0.0", .Part = "Slits",
       .Move = 0.3, .Optics = true, .RangeOf = slits, .Get = [](P& p) { return Variant(p.mSet.ExSlit); },
       .Set = slit(&SLumOptics::ExSlit)},
      {.Id = "EmSlit", .Caption = "Em. Slit", .DataType = 2, .Unit = "nm", .Format = "0.0", .Part = "Slits",
       .Move = 0.3, .Optics = true, .RangeOf = slits, .Get = [](P& p) { return Variant(p.mSet.EmSlit); },
       .Set = slit(&SLumOptics::EmSlit)},
      // The long-pass edges in nm, one wheel position apart each.
      {.Id = "EmCutFilter", .Caption = "Cut-off Filter", .DataType = 4, .Range = "{Clear;290;350;390;430;515}",
       .Part = "CutFilter", .Move = 0.4, .Optics = true, .Get = [](P& p) { return Variant(p.mSet.CutFilter); },
       .Set = [](P& p, const R& r, const V& v) {
         // An unknown current filter counts as Clear, position 0.
         const int from = std::max(0, ListPosition(p.mSet.CutFilter, r.Range));
         const int to = ListPosition(v.Text, r.Range);
         const QString edge = v.Text;
         // The time is Move per position apart, with no wrap: Clear to 430 is 4 × 0.4 = 1.6 s.
         return p.mQueue.Timed(r.Part, r.Move * std::abs(to - from),
                               [&p, edge](SLumAction&) { p.mSet.CutFilter = edge; });
       }},
      {.Id = "EmMirror", .Caption = "Total Emission Mirror", .DataType = 4, .Part = "Mirror", .Move = 0.5,
       .Optics = true,
       .RangeOf = [mirrorFitted](const P& p) {
         // Without the mirror the only value is Out, so Set EmMirror=In is refused by the range
         // check.
         return mirrorFitted(p) ? QStringLiteral("{Out;In}") : QStringLiteral("{Out}");
       },
       .Fitted = mirrorFitted,
       .Get = [](P& p) { return Variant(p.mSet.MirrorIn ? QStringLiteral("In") : QStringLiteral("Out")); },
       .Set = [](P& p, const R& r, const V& v) {
         const bool in = v.Text == QLatin1String("In");
         // No time is spent when the mirror already stands where asked.
         return p.mQueue.Timed(r.Part, in == p.mSet.MirrorIn ? 0 : r.Move,
                               [&p, in](SLumAction&) { p.mSet.MirrorIn = in; });
       }},
      {.Id = "EmFilter", .Caption = "Em. Filter", .DataType = 4, .Part = "EmFilter", .Move = 0.4, .Optics = true,
       .RangeOf = filterNames(false), .Fitted = filterFitted(false),
       .Get = [](P& p) { return Variant(p.mSet.EmFilter); },
       .Set = [](P& p, const R& r, const V& v) { return p.MoveFilter(p.mSet.EmFilter, false, r, v.Text); }},
      {.Id = "ExFilter", .Caption = "Ex. Filter", .DataType = 4, .Part = "ExFilter", .Move = 0.4, .Optics = true,
       .RangeOf = filterNames(true), .Fitted = filterFitted(true),
       .Get = [](P& p) { return Variant(p.mSet.ExFilter); },
       .Set = [](P& p, const R& r, const V& v) { return p.MoveFilter(p.mSet.ExFilter, true, r, v.Text); }},
      {.Id = "IntTime", .Caption = "Integration Time", .DataType = 2, .Unit = "s", .Format = "0.00",
       .Range = "[0.01;100]", .Part = "Detector", .Optics = true,
       .Number = [](P& p) -> double& { return p.mIntTime; }},
      {.Id = "Voltage", .Caption = "Gain", .DataType = 2, .Unit = "V", .Format = "0", .Range = "[200;1000]",
       .Part = "Detector", .Optics = true, .Number = [](P& p) -> double& { return p.mSet.Voltage; }},

      // ---- data handling and the simulated sample
      {.Id = "SubDC", .DataType = 4, .Range = "{On;Off}", .Part = "Detector",
       .Flag = [](P& p) -> bool& { return p.mSubDC; }},
      {.Id = "HighResData", .Alias = "Scan.HighResData", .DataType = 4, .Range = "{On;Off}", .Part = "Data",
       .Flag = [](P& p) -> bool& { return p.mHighRes; }},
      {.Id = "OverInvalid", .DataType = 4, .Range = "{On;Off}", .Part = "Data",
       .Flag = [](P& p) -> bool& { return p.mOverInvalid; }},
      // Stored only: the acquisition modules apply the correction curve.
      {.Id = "EMCorr", .DataType = 4, .Range = "{On;Off}", .Part = "Data",
       .Flag = [](P& p) -> bool& { return p.mEmCorr; }},
      {.Id = "SimFactor", .DataType = 2, .Range = ">=0", .Part = "Sample",
       .Number = [](P& p) -> double& { return p.mSet.SimFactor; }},

      // ---- the scan and the time drive; Enable checks them together
      {.Id = "Scan.Type", .DataType = 3, .Format = "0", .Range = "[1;4]", .Part = "Scan",
       .Get = [](P& p) { return Variant(p.mScan.Type); },
       .Set = [](P& p, const R&, const V& v) {
         p.mScan.Type = LumWhole(v.Number);
         return Done();
       }},
      {.Id = "Scan.Start", .DataType = 2, .Unit = "nm", .Part = "Scan",
       .Number = [](P& p) -> double& { return p.mScan.Start; }},
      {.Id = "Scan.End", .DataType = 2, .Unit = "nm", .Part = "Scan",
       .Number = [](P& p) -> double& { return p.mScan.End; }},
      {.Id = "Scan.Interval", .DataType = 2, .Unit = "nm", .Part = "Scan",
       .Number = [](P& p) -> double& { return p.mScan.Interval; }},
      {.Id = "Scan.Speed", .DataType = 2, .Unit = "nm/min", .Part = "Scan",
       .Number = [](P& p) -> double& { return p.mScan.Speed; }},
      // The type by name or by its position in "{FixWave;ShortPhos}".
      {.Id = "TD.Type", .DataType = 4, .Range = "{FixWave;ShortPhos;1;2}", .Part = "TimeDrive",
       .Get = [](P& p) { return Variant(p.mTD.Type); },
       .Set = [](P& p, const R&, const V& v) {
         // "2" or ShortPhos selects ShortPhos; any other accepted value, "1" included, selects
         // FixWave.
         const bool shortPhos = v.Text == QLatin1String("2") || v.Text == QLatin1String("ShortPhos");
         p.mTD.Type = shortPhos ? QStringLiteral("ShortPhos") : QStringLiteral("FixWave");
         return Done();
       }},
      {.Id = "TD.Start", .DataType = 2, .Unit = "s", .Part = "TimeDrive",
       .Number = [](P& p) -> double& { return p.mTD.Start; }},
      {.Id = "TD.End", .DataType = 2, .Unit = "s", .Part = "TimeDrive",
       .Number = [](P& p) -> double& { return p.mTD.End; }},
      {.Id = "TD.Interval", .DataType = 2, .Unit = "s", .Part = "TimeDrive",
       .Number = [](P& p) -> double& { return p.mTD.Interval; }},
      // 0: the response follows the interval; below 0 its size counts.
      {.Id = "TD.Resp", .DataType = 2, .Unit = "s", .Part = "TimeDrive",
       .Number = [](P& p) -> double& { return p.mTD.Resp; }},

      // ---- sample accessories
      {.Id = "Stirrer", .DataType = 4, .Range = "{Off;Low;High}", .Part = "Stirrer", .Move = 0.1,
       .Accessory = "Stirrer", .Get = [](P& p) { return Variant(p.mStirrer); },
       .Set = [](P& p, const R& r, const V& v) {
         const QString speed = v.Text;
         // The speed changes after the row's 0.1 s on the Stirrer subsystem.
         return p.mQueue.Timed(r.Part, r.Move, [&p, speed](SLumAction&) { p.mStirrer = speed; });
       }},
      {.Id = "TempSet", .DataType = 2, .Unit = "°C", .Format = "0.0", .Range = "[-5;105]", .Part = "Peltier",
       .Accessory = "Peltier", .Get = [](P& p) { return Variant(p.mPeltier.SetPoint()); },
       .Set = [](P& p, const R&, const V& v) {
         // The set point takes effect at once; SetPoint gets the current time and the temperature
         // correction.
         p.mPeltier.SetPoint(v.Number, p.Now(), p.TempCorrection());
         return Done();
       }},
      {.Id = "TempAcc", .DataType = 2, .Unit = "°C", .Range = "{0.5;0.2;0.1}", .Part = "Peltier",
       .Number = [](P& p) -> double& { return p.mPeltier.Accuracy; }},
      {.Id = "TempCorr", .DataType = 4, .Range = "{On;Off}", .Part = "Peltier",
       .Flag = [](P& p) -> bool& { return p.mPeltier.Corrected; }},
      {.Id = "Changer.Pos", .Alias = "Changer", .DataType = 3, .Format = "0", .Range = "[1;4]", .Part = "Changer",
       .Move = 1, .Accessory = "CellChanger4", .Get = [](P& p) { return Variant(p.mChanger.Cell()); },
       .Set = [](P& p, const R& r, const V& v) { return p.mChanger.MoveTo(LumWhole(v.Number), r.Move); }},
      {.Id = "Sipper.Dir", .DataType = 4, .Range = "{Normal;Reverse}", .Part = "Sipper",
       .Get = [](P& p) { return Variant(p.mSipper.Reverse ? QStringLiteral("Reverse") : QStringLiteral("Normal")); },
       .Set = [](P& p, const R&, const V& v) {
         // Any value other than Reverse means Normal.
         p.mSipper.Reverse = v.Text == QLatin1String("Reverse");
         return Done();
       }},
  };
  return sTable;
}
#pragma GCC diagnostic pop

const SLumProperty* CLumInstrument::FindProperty(const QString& pId) {
  // Searches the table in order; the first row whose Is accepts pId wins, and nullptr means no row
  // matched.
  for (const SLumProperty& property : Properties()) {
    if (property.Is(pId)) {
      return &property;
    }
  }
  return nullptr;
}
