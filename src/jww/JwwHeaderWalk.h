/*
 * Defines the byte layout of the settings section as one sequence of calls, made on whatever
 * archive object is passed in. WalkSettings visits the fields in file order, and the archive's
 * I32, F64, Str and Filler decide whether each one is read or written. TJwwByteArchive supplies
 * the steps that byte archives share and passes them down to those primitives. TJwwSettingsRef
 * carries references to the header and tables, so a reading archive fills the caller's objects
 * directly. The order of calls, the widths and the version tests are the format itself: changing
 * one changes both reading and writing.
 */
#pragma once

// Private to the codec: the one field list of the header and settings section, each step named
// once. The reader and the writer walk it over the file (names and rows mean nothing to them);
// the JSON dump walks it to list the same fields under the same names.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "JwwDocument.h"

namespace tintora {

// Owns nothing, so the referenced objects must outlive the walk. Callers fill it by position in
// braces, and several members share a type: swapping ltp1 and ltp3 would still compile and
// exchange the tables.
struct TJwwSettingsRef {
    TEntJwwHeader& h;
    std::vector<TEntJwwLayerGroup>& lgrp;
    std::vector<TEntJwwLayer>& lay;
    std::vector<TEntJwwColorNo>& col;
    std::vector<TEntJwwLineTypeNo>& ltp1;
    std::vector<TEntJwwRandomLineNo>& ltp2;
    std::vector<TEntJwwLineTypeNo>& ltp3;
    std::vector<TEntJwwColorExNo>& colS;
    std::vector<TEntJwwLineTypeExNo>& ltpS;
    std::vector<TEntJwwMojiType>& moj;
    std::int32_t& printValue; // row 29: nPrtDispOnlyNonDraw and nPrtDpi combined
};

// The steps of a byte archive: names and rows are only walked through.
template <class Derived> class TJwwByteArchive {
public:
    // Calls row with 0 to n-1 in ascending order, which is the order of the rows in the file.
    // Nothing is stored about n, so both directions must arrive at the same count.
    template <class Row> void Rows(const char*, std::size_t n, Row&& row) {
        for (std::size_t i = 0; i < n; ++i)
            row(i);
    }
    // Writes no count either; the length of the span fixes how many doubles the file holds. The
    // null name means that Derived must not use names.
    void F64s(const char*, std::span<double> values) {
        for (double& v : values)
            Self().F64(nullptr, v);
    }
    // To a byte archive the combined number is an ordinary I32. Packing and unpacking happen
    // outside the walk.
    void PrintValue(std::int32_t& v) { Self().I32(nullptr, v); }

private:
    // Valid only if Derived inherits from TJwwByteArchive<Derived>. The calls are then resolved at
    // compile time, without virtual functions.
    Derived& Self() { return static_cast<Derived&>(*this); }
};

// Rows 4 to 42 of the section, after the signature, version and memo. The tables must have
// the lengths SettingsTablesInit gives them.
template <class Ar> void WalkSettings(Ar& ar, TJwwSettingsRef r, std::int32_t ver) {
    // The tests below use ver and not h.jwVer, because a document may be written in another
    // version than the one it was read from.
    TEntJwwHeader& h = r.h;
    ar.I32("nZumen", h.nZumen);
    ar.I32("nWriteGLay", h.nWriteGLay);
    // The 16 groups each hold 16 layers inline, while the layer table is flat: layer 5 of group 3
    // is row 3 * 16 + 5 = 53, and the last one is row 255.
    ar.Rows("EntLgrp", 16, [&](std::size_t g) {
        auto& grp = r.lgrp[g];
        ar.I32("anGLay", grp.anGLay);
        ar.I32("anWriteLay", grp.anWriteLay);
        ar.F64("adScale", grp.adScale);
        ar.I32("anGLayProtect", grp.anGLayProtect);
        ar.Rows("EntLay", 16, [&](std::size_t l) {
            auto& lay = r.lay[g * 16 + l];
            ar.I32("aanLay", lay.aanLay);
            ar.I32("aanLayProtect", lay.aanLayProtect);
        });
    });
    // Padding that belongs to no field: written as 56 spaces, and skipped on reading whatever it
    // contains.
    ar.Filler(56, 0x20);
    ar.I32("lnSunpou1", h.lnSunpou1);
    ar.I32("lnSunpou2", h.lnSunpou2);
    ar.I32("lnSunpou3", h.lnSunpou3);
    ar.I32("lnSunpou4", h.lnSunpou4);
    ar.I32("lnSunpou5", h.lnSunpou5);
    ar.Filler(4, 0);
    ar.I32("nMaxDrawWid", h.nMaxDrawWid);
    ar.F64("DPPrtGenten_x", h.DPPrtGenten_x);
    ar.F64("DPPrtGenten_y", h.DPPrtGenten_y);
    ar.F64("dPrtBairitsu", h.dPrtBairitsu);
    ar.I32("nPrtSet", h.nPrtSet);
    ar.I32("nMemoriMode", h.nMemoriMode);
    ar.F64("dMemoriHyoujiMin", h.dMemoriHyoujiMin);
    ar.F64("dMemoriX", h.dMemoriX);
    ar.F64("dMemoriY", h.dMemoriY);
    ar.F64("DpMemoriKjTen_x", h.DpMemoriKjTen_x);
    ar.F64("DpMemoriKjTen_y", h.DpMemoriKjTen_y);
    // Names are stored apart from the layer states above: first all 256 layer names, then the 16
    // group names. Strings vary in length, so fields from here on have no fixed offset.
    ar.Rows("EntLayName", r.lay.size(), [&](std::size_t i) { ar.Str("aStrLayName", r.lay[i].aStrLayName); });
    ar.Rows("EntLgrpName", r.lgrp.size(),
            [&](std::size_t i) { ar.Str("aStrGLayName", r.lgrp[i].aStrGLayName); });
    ar.F64("dKageLevel", h.dKageLevel);
    ar.F64("dKageIdo", h.dKageIdo);
    ar.I32("nKage9_15JiFlg", h.nKage9_15JiFlg);
    ar.F64("dKabeKageLevel", h.dKabeKageLevel);
    // Older files lack these two doubles, so the next field follows directly. A wrong threshold
    // would shift everything after it by 16 bytes.
    if (ver >= 300) {
        ar.F64("dTenkuuZuLevel", h.dTenkuuZuLevel);
        ar.F64("dTenkuuZuEnkoR", h.dTenkuuZuEnkoR);
    }
    ar.I32("nMMTani3D", h.nMMTani3D);
    ar.F64("dBairitsu", h.dBairitsu);
    ar.F64("DPGenten_x", h.DPGenten_x);
    ar.F64("DPGenten_y", h.DPGenten_y);
    ar.F64("dHanniBairitsu", h.dHanniBairitsu);
    ar.F64("DPHanniGenten_x", h.DPHanniGenten_x);
    ar.F64("DPHanniGenten_y", h.DPHanniGenten_y);
    // Version 231 changes both the number of rows and their width: 4 rows of three doubles before,
    // 8 rows with an added I32 since. For older versions the walk leaves entries 4 to 7 and
    // nZoomJumpGLay untouched.
    ar.Rows("zoomJumps", ver >= 231 ? 8 : 4, [&](std::size_t i) {
        ar.F64("dZoomJumpBairitsu", h.dZoomJumpBairitsu[i]);
        ar.F64("DPZoomJumpGenten_x", h.DPZoomJumpGenten_x[i]);
        ar.F64("DPZoomJumpGenten_y", h.DPZoomJumpGenten_y[i]);
        if (ver >= 231) ar.I32("nZoomJumpGLay", h.nZoomJumpGLay[i]);
    });
    if (ver >= 231) {
        ar.F64("dDm11", h.dDm11);
        ar.F64("dDm12", h.dDm12);
        ar.F64("dDm13", h.dDm13);
        ar.I32("lnDm1", h.lnDm1);
        ar.F64("dDm21", h.dDm21);
        ar.F64("dDm22", h.dDm22);
        ar.F64("dMojiBG", h.dMojiBG);
        ar.I32("nMojiBG", h.nMojiBG);
    }
    // The length of adFukusenSuuchi is part of the layout, so resizing it would make existing
    // files unreadable.
    ar.F64s("adFukusenSuuchi", h.adFukusenSuuchi);
    ar.F64("dRyougawaFukusenTomeDe", h.dRyougawaFukusenTomeDe);
    // The screen and print values of a colour share one table row but lie in separate blocks of
    // the file, hence two passes over the same rows.
    ar.Rows("EntCol", r.col.size(), [&](std::size_t i) {
        ar.I32("aPenColor", r.col[i].aPenColor);
        ar.I32("anPenWidth", r.col[i].anPenWidth);
    });
    ar.Rows("EntColPrint", r.col.size(), [&](std::size_t i) {
        ar.I32("aPrtPenColor", r.col[i].aPrtPenColor);
        ar.I32("anPrtPenWidth", r.col[i].anPrtPenWidth);
        ar.F64("adPrtTenHankei", r.col[i].adPrtTenHankei);
    });
    // EntLtp1 and EntLtp3 have the same four numbers per row and share this lambda. EntLtp2 lies
    // between them with five, so the three tables cannot be merged into one loop.
    auto lineTypes = [&](const char* name, std::vector<TEntJwwLineTypeNo>& table) {
        ar.Rows(name, table.size(), [&](std::size_t i) {
            ar.I32("alLType", table[i].alLType);
            ar.I32("anTokushuSenUintDot", table[i].anTokushuSenUintDot);
            ar.I32("anTokushuSenPich", table[i].anTokushuSenPich);
            ar.I32("anPrtTokushuSenPich", table[i].anPrtTokushuSenPich);
        });
    };
    lineTypes("EntLtp1", r.ltp1);
    ar.Rows("EntLtp2", r.ltp2.size(), [&](std::size_t i) {
        auto& t = r.ltp2[i];
        ar.I32("alLType", t.alLType);
        ar.I32("anRandSenWide", t.anRandSenWide);
        ar.I32("anTokushuSenPich", t.anTokushuSenPich);
        ar.I32("anPrtRandSenWide", t.anPrtRandSenWide);
        ar.I32("anPrtTokushuSenPich", t.anPrtTokushuSenPich);
    });
    lineTypes("EntLtp3", r.ltp3);
    ar.I32("nDrawGamenTen", h.nDrawGamenTen);
    ar.I32("nDrawPrtTen", h.nDrawPrtTen);
    ar.I32("nBitMapFirstDraw", h.nBitMapFirstDraw);
    ar.I32("nGyakuDraw", h.nGyakuDraw);
    ar.I32("nGyakuSearch", h.nGyakuSearch);
    ar.I32("nColorPrint", h.nColorPrint);
    ar.I32("nLayJunPrint", h.nLayJunPrint);
    ar.I32("nColJunPrint", h.nColJunPrint);
    ar.I32("nPrtRenzoku", h.nPrtRenzoku);
    ar.I32("nPrtKyoutsuuGray", h.nPrtKyoutsuuGray);
    // Has a step of its own, so that an archive can treat the two combined settings differently
    // from a plain I32.
    ar.PrintValue(r.printValue);
    // The version blocks are not in ascending order of threshold: 300 and 231 were tested earlier.
    // A field's place comes from its position here, not from its version.
    if (ver >= 223) {
        ar.I32("lnDrawTime", h.lnDrawTime);
        ar.I32("nEyeInit", h.nEyeInit);
        // These three are 4-byte integers in spite of their prefix; the five that follow are
        // doubles.
        ar.I32("dEye_H_Ichi_1", h.dEye_H_Ichi_1);
        ar.I32("dEye_H_Ichi_2", h.dEye_H_Ichi_2);
        ar.I32("dEye_H_Ichi_3", h.dEye_H_Ichi_3);
        ar.F64("dEye_Z_Ichi_1", h.dEye_Z_Ichi_1);
        ar.F64("dEye_Y_Ichi_1", h.dEye_Y_Ichi_1);
        ar.F64("dEye_Z_Ichi_2", h.dEye_Z_Ichi_2);
        ar.F64("dEye_Y_Ichi_2", h.dEye_Y_Ichi_2);
        ar.F64("dEye_V_Ichi_3", h.dEye_V_Ichi_3);
    }
    if (ver >= 225) {
        ar.F64("dSenNagasaSnpou", h.dSenNagasaSnpou);
        ar.F64("dBoxSunpouX", h.dBoxSunpouX);
        ar.F64("dBoxSunpouY", h.dBoxSunpouY);
        ar.F64("dEnHankeiSnpou", h.dEnHankeiSnpou);
    }
    if (ver >= 230) {
        ar.I32("nSolidNinniColor", h.nSolidNinniColor);
        ar.I32("SolidColor", h.SolidColor);
    }
    // Four passes over two tables: screen colours, print colours with names, line types, then the
    // user-defined parts. Below 420 none of it is touched, and a reader leaves the rows from
    // SettingsTablesInit.
    if (ver >= 420) {
        ar.Rows("EntColS", r.colS.size(), [&](std::size_t i) {
            ar.I32("aPenColor", r.colS[i].aPenColor);
            ar.I32("anPenWidth", r.colS[i].anPenWidth);
        });
        ar.Rows("EntColSPrint", r.colS.size(), [&](std::size_t i) {
            auto& c = r.colS[i];
            ar.Str("astrUDColorName", c.astrUDColorName);
            ar.I32("aPrtPenColor", c.aPrtPenColor);
            ar.I32("anPrtPenWidth", c.anPrtPenWidth);
            ar.F64("adPrtTenHankei", c.adPrtTenHankei);
        });
        ar.Rows("EntLtpS", r.ltpS.size(), [&](std::size_t i) {
            auto& t = r.ltpS[i];
            ar.I32("alLType", t.alLType);
            ar.I32("anTokushuSenUintDot", t.anTokushuSenUintDot);
            ar.I32("anTokushuSenPich", t.anTokushuSenPich);
            ar.I32("anPrtTokushuSenPich", t.anPrtTokushuSenPich);
        });
        ar.Rows("EntLtpSUser", r.ltpS.size(), [&](std::size_t i) {
            auto& t = r.ltpS[i];
            ar.Str("astrUDLTypeName", t.astrUDLTypeName);
            ar.I32("anUDLTypeSegment", t.anUDLTypeSegment);
            // All pitches are stored, even when anUDLTypeSegment is smaller, so every row has the
            // same number of doubles.
            ar.F64s("aadUDLTypePitch", t.aadUDLTypePitch);
        });
    }
    ar.Rows("EntMoj", r.moj.size(), [&](std::size_t i) {
        auto& m = r.moj[i];
        ar.F64("adMojiX", m.adMojiX);
        ar.F64("adMojiY", m.adMojiY);
        ar.F64("adMojiD", m.adMojiD);
        ar.I32("anMojiCol", m.anMojiCol);
    });
    ar.F64("dMojiSizeX", h.dMojiSizeX);
    ar.F64("dMojiSizeY", h.dMojiSizeY);
    ar.F64("dMojiKankaku", h.dMojiKankaku);
    ar.I32("nMojiColor", h.nMojiColor);
    ar.I32("nMojiShu", h.nMojiShu);
    ar.F64("dMojiSeiriGyouKan", h.dMojiSeiriGyouKan);
    ar.F64("dMojiSeiriSuu", h.dMojiSeiriSuu);
    ar.I32("nMojiKijunZureOn", h.nMojiKijunZureOn);
    ar.F64("adMojiKijunZureX0", h.adMojiKijunZureX0);
    ar.F64("adMojiKijunZureX1", h.adMojiKijunZureX1);
    ar.F64("adMojiKijunZureX2", h.adMojiKijunZureX2);
    ar.F64("adMojiKijunZureY0", h.adMojiKijunZureY0);
    ar.F64("adMojiKijunZureY1", h.adMojiKijunZureY1);
    // The reader detects a cut-off section by the last number it read. A field added after this
    // one should therefore also be a number, as a closing string or filler would escape that test.
    ar.F64("adMojiKijunZureY2", h.adMojiKijunZureY2);
}

} // namespace tintora
