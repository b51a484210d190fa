/*
 * Declares the plain data a drawing is held in: header settings, rows of the settings tables,
 * entity records, block definitions and image records. Every entity record starts with the same
 * attributes, and each kind is kept in a table of its own. The drawing order across those tables
 * comes from a list of TEntJwwNo entries, each giving a kind and an index into that kind's table.
 * A block definition repeats this arrangement for its own entities.
 */
#pragma once

// The JWW records. Entity records keep their stored fixed part packed, byte for byte as
// a current-version body, so that one read fills one record; strings live beside the
// packed part, never inside it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "JwwTable.h"

namespace tintora {

static_assert(sizeof(double) == 8, "JWW doubles are IEEE binary64");
// The byte order is tested with macros that GCC and Clang predefine. A big-endian target stops
// here, where it would otherwise load every number with its bytes swapped.
static_assert(static_cast<unsigned char>(0x0102 & 0xFF) == 0x02 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "records are copied straight from little-endian files");

using JwwString = std::u16string;

// Not packed, and it holds strings, so it cannot be filled by one raw read like the entity
// records; its fields are handled one by one.
struct TEntJwwHeader {
    JwwString jwID;
    std::int32_t jwVer = 0;
    JwwString strMemo;
    std::int32_t nZumen = 0, nWriteGLay = 0;
    std::int32_t lnSunpou1 = 0, lnSunpou2 = 0, lnSunpou3 = 0, lnSunpou4 = 0, lnSunpou5 = 0;
    std::int32_t nMaxDrawWid = 0;
    // bSenHaba100 and nMaxDrawWidBak are not stored in the file; the reader derives them from
    // other header fields.
    bool bSenHaba100 = false;
    std::int32_t nMaxDrawWidBak = 0;
    double DPPrtGenten_x = 0, DPPrtGenten_y = 0;
    double dPrtBairitsu = 1.0;
    std::int32_t nPrtSet = 0, nMemoriMode = 0;
    double dMemoriHyoujiMin = 1.0, dMemoriX = 1.0, dMemoriY = 1.0;
    double DpMemoriKjTen_x = 0, DpMemoriKjTen_y = 0, dKageLevel = 0, dKageIdo = 0;
    std::int32_t nKage9_15JiFlg = 0;
    double dKabeKageLevel = 0, dTenkuuZuLevel = 0, dTenkuuZuEnkoR = 0;
    std::int32_t nMMTani3D = 0;
    double dBairitsu = 1.0;
    double DPGenten_x = 0, DPGenten_y = 0;
    double dHanniBairitsu = 1.0;
    double DPHanniGenten_x = 0, DPHanniGenten_y = 0;
    // Zoom jumps 1 to 8 live at indices 0 to 7.
    std::array<double, 8> dZoomJumpBairitsu{1, 1, 1, 1, 1, 1, 1, 1};
    std::array<double, 8> DPZoomJumpGenten_x{};
    std::array<double, 8> DPZoomJumpGenten_y{};
    std::array<std::int32_t, 8> nZoomJumpGLay{-1, -1, -1, -1, -1, -1, -1, -1};
    double dDm11 = 0, dDm12 = 0, dDm13 = 0;
    std::int32_t lnDm1 = 0;
    double dDm21 = 0, dDm22 = 0, dMojiBG = 0;
    std::int32_t nMojiBG = 0;
    std::array<double, 10> adFukusenSuuchi{};
    double dRyougawaFukusenTomeDe = 0;
    // nPrtDispOnlyNonDraw and nPrtDpi are two fields here but share a single stored value in the
    // file.
    std::int32_t nDrawGamenTen = 0, nDrawPrtTen = 0, nBitMapFirstDraw = 0, nGyakuDraw = 0, nGyakuSearch = 0,
                 nColorPrint = 0, nLayJunPrint = 0, nColJunPrint = 0, nPrtRenzoku = 0, nPrtKyoutsuuGray = 0,
                 nPrtDispOnlyNonDraw = 0, nPrtDpi = 0;
    // The three dEye_H_Ichi fields are integers in spite of their prefix, while the other dEye
    // fields are doubles.
    std::int32_t lnDrawTime = 0, nEyeInit = 0, dEye_H_Ichi_1 = 0, dEye_H_Ichi_2 = 0, dEye_H_Ichi_3 = 0;
    double dEye_Z_Ichi_1 = 0, dEye_Y_Ichi_1 = 0, dEye_Z_Ichi_2 = 0, dEye_Y_Ichi_2 = 0, dEye_V_Ichi_3 = 0,
           dSenNagasaSnpou = 0, dBoxSunpouX = 0, dBoxSunpouY = 0, dEnHankeiSnpou = 0;
    std::int32_t nSolidNinniColor = 0, SolidColor = 0;
    double dMojiSizeX = 0, dMojiSizeY = 0, dMojiKankaku = 0;
    std::int32_t nMojiColor = 0, nMojiShu = 0;
    double dMojiSeiriGyouKan = 0, dMojiSeiriSuu = 0;
    std::int32_t nMojiKijunZureOn = 0;
    double adMojiKijunZureX0 = 0, adMojiKijunZureX1 = 0, adMojiKijunZureX2 = 0, adMojiKijunZureY0 = 0,
           adMojiKijunZureY1 = 0, adMojiKijunZureY2 = 0;
    // n1 and n2 hold list lengths, not settings.
    std::int32_t n1 = 0;
    std::int32_t n2 = 0;
};

struct TEntJwwLayerGroup {
    std::int32_t anGLay = 0, anWriteLay = 0;
    double adScale = 0;
    std::int32_t anGLayProtect = 0;
    JwwString aStrGLayName;
};

struct TEntJwwLayer {
    std::int32_t aanLay = 0, aanLayProtect = 0;
    JwwString aStrLayName;
};

struct TEntJwwColorNo {
    std::int32_t aPenColor = 0, anPenWidth = 0, aPrtPenColor = 0, anPrtPenWidth = 0;
    double adPrtTenHankei = 0;
};

struct TEntJwwLineTypeNo {
    std::int32_t alLType = 0, anTokushuSenUintDot = 0, anTokushuSenPich = 0, anPrtTokushuSenPich = 0;
};

struct TEntJwwRandomLineNo {
    std::int32_t alLType = 0, anRandSenWide = 0, anTokushuSenPich = 0, anPrtRandSenWide = 0,
                 anPrtTokushuSenPich = 0;
};

struct TEntJwwColorExNo {
    std::int32_t aPenColor = 0, anPenWidth = 0;
    JwwString astrUDColorName;
    std::int32_t aPrtPenColor = 0, anPrtPenWidth = 0;
    double adPrtTenHankei = 0;
};

struct TEntJwwLineTypeExNo {
    std::int32_t alLType = 0, anTokushuSenUintDot = 0, anTokushuSenPich = 0, anPrtTokushuSenPich = 0;
    JwwString astrUDLTypeName;
    std::int32_t anUDLTypeSegment = 0;
    // Pitch 1 is at index 0 and pitch 10 at index 9.
    std::array<double, 10> aadUDLTypePitch{}; // pitches 1 to 10
};

struct TEntJwwMojiType {
    double adMojiX = 0, adMojiY = 0, adMojiD = 0;
    std::int32_t anMojiCol = 0;
};

#pragma pack(push, 1)

// Takes 4 + 1 + 5 * 2 = 15 bytes. Everything after nPenStyle lies at an odd offset, so read and
// write these fields by value and do not keep pointers to them. The packed records have no default
// values: a plain local variable starts with undefined contents unless it is written with {}.
struct TEntJwwAttr {
    std::uint32_t lGroup;
    std::uint8_t nPenStyle;
    std::uint16_t nPenColor;
    // Without this field the stored attributes are 13 bytes long, so such a body does not line up
    // with the record and cannot be copied over it in one piece.
    std::uint16_t nPenWidth; // not stored in files of version 350 or lower
    std::uint16_t nLayer;
    std::uint16_t nGLayer;
    std::uint16_t sFlg;
};

struct TEntJwwLine {
    TEntJwwAttr att;
    double start_x, start_y, end_x, end_y;
};

struct TEntJwwEnko {
    TEntJwwAttr att;
    double start_x, start_y;
    double dHankei;
    double radKaishiKaku, radEnkoKaku, radKatamukiKaku;
    double dHenpeiRitsu;
    std::uint32_t bZenEnFlg;
};

struct TEntJwwTen {
    TEntJwwAttr att;
    double start_x, start_y;
    std::uint32_t bKariten;
    // Stored only when att.nPenStyle is 100.
    std::uint32_t nCode;
    double radKaitenKaku;
    double dBairitsu;
};

// The stored fixed part of a text; its two strings follow in TEntJwwMoji.
struct TEntJwwMojiFixed {
    TEntJwwAttr att;
    double start_x, start_y, end_x, end_y;
    std::uint32_t nMojiShu;
    double dSizeX, dSizeY, dKankaku;
    double degKakudo;
};

struct TEntJwwSolid {
    TEntJwwAttr att;
    double start_x, start_y, end_x, end_y;
    double DPoint2_x, DPoint2_y, DPoint3_x, DPoint3_y;
    // As the last field it can be missing without moving the others: a body without it is the
    // first 79 of the 83 bytes.
    std::uint32_t Color; // stored only when att.nPenColor is 10
};

struct TEntJwwBlock {
    TEntJwwAttr att;
    double DPKijunTen_x, DPKijunTen_y;
    double dBairitsuX, dBairitsuY;
    double radKaitenKaku;
    std::uint32_t nNumber;
};

// The stored fixed header of a block definition.
struct TEntJwwBlockDefFixed {
    TEntJwwAttr att;
    std::uint32_t nNumber;
    std::uint32_t bRefferd;
    std::uint32_t dtime;
};

#pragma pack(pop)

static_assert(sizeof(TEntJwwAttr) == 15);
static_assert(sizeof(TEntJwwLine) == 47);
static_assert(sizeof(TEntJwwEnko) == 75);
static_assert(sizeof(TEntJwwTen) == 55);
static_assert(sizeof(TEntJwwMojiFixed) == 83);
static_assert(sizeof(TEntJwwSolid) == 83);
static_assert(sizeof(TEntJwwBlock) == 59);
static_assert(sizeof(TEntJwwBlockDefFixed) == 27);

// The fixed part is a base class so that it can be read as one packed block while the strings stay
// outside it. The constructor zeroes that base, which has no defaults of its own.
struct TEntJwwMoji : TEntJwwMojiFixed {
    TEntJwwMoji() : TEntJwwMojiFixed{} {}
    JwwText strFontName;
    JwwText str;
};

// Contains a text with its strings, so it has to be read and written part by part. Each part
// carries its own attributes besides those of the whole.
struct TEntJwwSunpo {
    TEntJwwAttr att{};
    TEntJwwLine Sen{};
    TEntJwwMoji Moji;
    std::uint16_t bSxfMode = 0;
    TEntJwwLine Ho1{}, Ho2{};
    TEntJwwTen Te1{}, Te2{}, Kt1{}, Kt2{};
};

// EntNo counts from 0 within the table of its kind: type 4 with number 2 means the third text,
// mMoji[2].
struct TEntJwwNo {
    std::int32_t EntType = 0; // entity kind 1 to 7; 0 marks an unused entry
    std::int32_t EntNo = 0;
};

// The seven entity kinds as stored in TEntJwwNo::EntType; 8 is a block definition.
enum TJwwKind : int { jkNone = 0, jkLine = 1, jkEnko, jkTen, jkMoji, jkSunpo, jkSolid, jkBlock, jkBlockDef };

struct TEntJwwBlockDef : TEntJwwBlockDefFixed {
    TEntJwwBlockDef() : TEntJwwBlockDefFixed{} {}
    JwwString strName;
    std::int32_t N = 0;
    TJwwTable<TEntJwwNo> mNo;
    // Entries in use per table. A table's size can differ from its counter, so loops should stop
    // at the smaller of the two.
    std::int32_t mLineN = 0, mEnkoN = 0, mTenN = 0, mMojiN = 0, mSunpoN = 0, mSolidN = 0, mBlockN = 0;
    TJwwTable<TEntJwwLine> mLine;
    TJwwTable<TEntJwwEnko> mEnko;
    TJwwTable<TEntJwwTen> mTen;
    TJwwTable<TEntJwwMoji> mMoji;
    TJwwTable<TEntJwwSunpo> mSunpo;
    TJwwTable<TEntJwwSolid> mSolid;
    TJwwTable<TEntJwwBlock> mBlock;
    bool ref_flag = false;
    std::int32_t ref_no = -1;
};

struct TEntJwwBlockTree {
    TEntJwwAttr att{};
    std::int32_t level = 0;
    std::int32_t parent = -1;
    std::uint32_t no = 0;
    std::int32_t defno = -1;
    JwwString name;
    double x = 0, y = 0;
    double r1 = 1, r2 = 0, r3 = 0, r4 = 1;
};

// Holds only the description of an image; its bytes are in the work file that BindImageWorkFile
// derives from Fname.
struct TBindImageType {
    JwwString Fname;
    // The size as read from the drawing, which may be zero or negative. Writing takes the work
    // file's length instead.
    std::int32_t Fsize = 0;
    // Working mark of BindImageWrite, set afresh for each image on every call.
    bool exf = false;
};

} // namespace tintora
