// make_demo_db: writes the demo database, the 155 data files named by the file codes, into a
// directory. The output depends only on the options and on the source titles (sources.txt, one
// title a line, used to tell periodicals from books and documents): the tool carries its own
// random number generator, so the same seed gives the same bytes on every machine.
//
//   make_demo_db OUTDIR [--scale N] [--seed S] [--disks] [--sources FILE]
//
// --scale N   N times as many entries in every file (for benchmarks); the floppy size check is
//             made only at scale 1.
// --seed S    another database of the same shape.
// --disks     also lays out OUTDIR/disks/360k-1 to 360k-5 and 720k-1, 720k-2: one directory per
//             floppy data disk, each holding exactly the data files of that disk (hard links
//             where the file system allows them, copies otherwise). The files of the program
//             disk stay in OUTDIR only.
//
// Every record is one line ended by CR LF: surname, next name, least name, countries field and
// sources field, separated by commas; a field holding a comma is written in double quotes.
// Within a file the records stand in ascending byte order of the surname, and file i holds only
// surnames from its code up to (not including) the next code.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "database/tables.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/floppy_disks.h"

#ifndef QUORBIX_DEFAULT_SOURCES
#define QUORBIX_DEFAULT_SOURCES "database/sources.txt"
#endif

namespace {

namespace fs = std::filesystem;

// The lowest surname of each data file, which is also its name.
constexpr std::array<std::string_view, 155> kFileCodes = {
    "AAA", "ADD", "ALD", "ALM", "AMF", "ANE", "ARM", "ASI", "AZA", "BAM",  //
    "BAS", "BEB", "BEM", "BES", "BIT", "BLU", "BOR", "BRA", "BRO", "BRU",  //
    "BUN", "BUT", "CAM", "CAR", "CAS", "CEA", "CHE", "CHU", "CLE", "COL",  //
    "COO", "COU", "CRI", "CUD", "DAL", "DAW", "DEE", "DIA", "DJA", "DOT",  //
    "DRY", "DUR", "EDF", "ELM", "EVA", "FAT", "FIN", "FLI", "FOS", "FRE",  //
    "FUL", "GAM", "GAS", "GHO", "GLI", "GOR", "GRE", "GRO", "GZA", "HAM",  //
    "HAP", "HAS", "HEL", "HIG", "HOE", "HON", "HOY", "HUN", "IGA", "INT",  //
    "IRB", "JAM", "JET", "JOL", "KAI", "KAS", "KEL", "KHO", "KIP", "KLI",  //
    "KOO", "KRI", "KUZ", "LAN", "LAT", "LEF", "LEY", "LIZ", "LOW", "MAC",  //
    "MAG", "MAR", "MAS", "MCA", "MCF", "MCP", "MER", "MIL", "MIS", "MOR",  //
    "MOT", "MUO", "MZA", "NAU", "NEW", "NOE", "NUN", "OEA", "ORL", "OZA",  //
    "PAR", "PAY", "PES", "PIE", "POL", "PRA", "PUN", "RAN", "REC", "REY",  //
    "RIF", "ROC", "RON", "ROW", "RUT", "SAN", "SCH", "SCI", "SEN", "SHE",  //
    "SIG", "SKM", "SMO", "SON", "SPE", "STE", "STR", "SUP", "TAY", "THO",  //
    "TOC", "TRE", "TWA", "VAN", "VIL", "WAL", "WAR", "WEG", "WHA", "WIL",  //
    "WIM", "WOR", "WYA", "YOU", "ZEH"};

// The country codes of the program's country table, in its order (five codes stand twice).
constexpr std::array<std::string_view, 145> kCountryCodes = {
    "BN", "NI", "HO", "CR", "CH", "VN", "UR", "GT", "ES", "IT", "FR", "IR", "ZB", "BK", "BI",
    "ZA", "SL", "AF", "AB", "AL", "AN", "AR", "AS", "AU", "BA", "BH", "BG", "BB", "BE", "BO",
    "BT", "BR", "BL", "BU", "BD", "CA", "CM", "CN", "CE", "SL", "CD", "CI", "CO", "ZA", "CU",
    "CY", "CZ", "BI", "DN", "DJ", "DR", "DM", "EC", "EG", "ET", "FJ", "FI", "GA", "GE", "GH",
    "GR", "GN", "GI", "GU", "HA", "HK", "HU", "IC", "IN", "IS", "IQ", "ID", "IL", "IV", "JM",
    "JA", "JO", "KE", "KO", "KU", "LA", "LE", "LI", "LB", "LX", "MD", "MW", "ML", "MA", "MT",
    "MR", "MS", "ME", "MO", "MZ", "NE", "ND", "NZ", "NR", "NG", "NO", "OM", "PA", "PN", "PR",
    "PE", "PH", "PO", "PT", "PU", "QA", "ZB", "RO", "RW", "SA", "SE", "SC", "SN", "SG", "SF",
    "SO", "SP", "SU", "SR", "SI", "SW", "SZ", "SY", "TW", "TA", "TH", "TB", "TO", "TR", "TN",
    "TU", "UD", "UA", "BK", "UG", "VE", "YE", "YU", "ZM", "NA"};

constexpr int kSourceCount = 318;  // source indices 1 ("AB") to 318 ("MG")

// The floppy data disks: the files from the previous boundary up to (not including) the upper
// boundary. Files from "WAL" (360K) or "REY" (720K) on stay on the program disk.
struct DataDisk {
  std::string_view directory;
  std::string_view first;
  std::string_view upper;
  std::size_t capacity;  // bytes the data may take, leaving room for the directory
};
constexpr std::array<DataDisk, 7> kDataDisks = {{
    {"360k-1", "AAA", "COO", 350'000},
    {"360k-2", "COO", "HAP", 350'000},
    {"360k-3", "HAP", "MAR", 350'000},
    {"360k-4", "MAR", "REY", 350'000},
    {"360k-5", "REY", "WAL", 350'000},
    {"720k-1", "AAA", "HAP", 700'000},
    {"720k-2", "HAP", "REY", 700'000},
}};

// The bytes a file gets at scale 1, before a variation of up to 15% either way: about 1.5 MB in
// all, and at most about 10,800 bytes a file, so that the 31 files of the fullest 360K disk fit.
constexpr std::size_t kFileBytes = 9'500;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }  // n > 0
  int Between(int low, int high) { return low + Below(high - low + 1); }                   // inclusive
  bool Percent(double p) { return static_cast<double>(Next() % 100000) < p * 1000.0; }
  template <typename T>
  const T& Pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))]; }

 private:
  std::uint64_t state_;
};

// One language flavour: surnames are an onset, zero to two middle syllables and an ending; given
// names and the countries where such people are most often recorded go with them.
struct Flavour {
  std::vector<std::string> onsets;
  std::vector<std::string> middles;
  std::vector<std::string> endings;
  std::vector<std::string> given;
  std::vector<std::string> countries;
  int max_middles;
};

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  std::string w;
  while (in >> w) words.push_back(w == "-" ? std::string() : w);  // "-" stands for nothing
  return words;
}

std::vector<Flavour> MakeFlavours() {
  std::vector<Flavour> f;
  auto add = [&f](std::string_view on, std::string_view mid, std::string_view end, std::string_view given,
                  std::string_view countries, int max_middles) {
    f.push_back({Words(on), Words(mid), Words(end), Words(given), Words(countries), max_middles});
  };
  // English
  add("ASH BAR BRAD BROOK CAR CHAD COL CROW DAL DEN DRAY ED ELL FAR FOX GAR GREEN HAL HAR HOL "
      "HUNT KEN KING LAM LANG LOW MAR MOR NEW NOR OAK PEN PRES RAD RED ROW SAD SHAW STAN STOCK "
      "THORN TOW TRE UP WAL WAR WEST WHIT WIL WOOD YAR YOUNG ABB ALD AMB AYL BEL BIR BLA BUR "
      "CHE CLA COOP DUN EVE FEN FUL GOD HAD HEW HIG JEN KEM LIN MID PAR PEM PRI RAV SEL SOM "
      "STR SUT TAY THO TUR VIN WEB WHE WIN WOR WYA",
      "ER IN ING ON AL EL - - - -",
      "TON LEY FORD WOOD SON BY HAM WELL FIELD MAN WORTH LOW COTT BURY DALE - S ER INGS STONE "
      "RIDGE WICK MORE",
      "JOHN MARY WILLIAM ELIZABETH THOMAS SARAH GEORGE ANNE HENRY MARGARET EDWARD ALICE ROBERT "
      "JANE ARTHUR EDITH",
      "BN BN BN AS CN NZ ID SF", 1);
  // German
  add("AB AL BAU BECK BERG BRAND DIET EB EHR ENG FA FRIED GEB GOTT GRU HAB HART HEIN HOFF JA KAU "
      "KEL KLE KRAU KUH LAN LEH LIND MAI MEI MUL NEU OBER OST PFEI RAU REI ROTH SAU SCHAU SCHMI "
      "SCHNEI SCHU SEI STEIN STRAU THIE TRAU UHL VOG WAG WEI WIN WOLF ZIM ZELL ZIE DREY HUN KIR",
      "EN EL ER - - -",
      "ER MANN BERG HARDT HOLZ MEIER STEIN LER EL KE INGER BACH FELD DORF HUBER NER RICH WALD ECK",
      "HANS ANNA KARL GRETE FRIEDRICH ELISABETH WILHELM MARTHA OTTO KATHARINA HEINRICH FRIEDA ERNST",
      "GE GE GE AU SZ", 1);
  // Scandinavian
  add("AAS AND BJOR BERG DAHL EK ELF ENG FJEL GUN HAL HAUG HOLM IVER JOHAN KRIS LAR LIND LUND MOE "
      "NIL NORD OL PEDER RAS SAND SKOG SOL STRAND SVEN THOR TOR VIK WEST HED SKAR SKJ",
      "- - E A",
      "SEN SON STROM BERG DAHL LUND GAARD VIK HEIM NES RUD QVIST LIN STAD AS",
      "OLAF INGRID LARS SIGRID NILS ASTRID ERIK KARIN SVEN BIRGIT HALVARD TORA",
      "NO SW DN FI IC", 1);
  // Slavic
  add("BAR BEL BOG BRZE CHOD DAB DOBR DRAG DUD GOR GRAB HRU JAN JAS KAM KOL KOR KOS KOV KOZ KRA "
      "KUZ LES LIP MAL MAZ MIL NOV OBR ORL OS PAS PET POL RAD ROG SAV SKOR SLAV SOB SOK STAN SVOB "
      "TAR TOM VAS VES VOL WOJ ZAB ZAL ZEL ZIM DZI GZY KRI SMO",
      "A O I E AN EN OV IN OL",
      "OV OVA EV SKI SKA CZYK IC OVIC ENKO IAK EK AK INSKI CIK OWSKI IN KO UK AN",
      "JAN MARIA PIOTR ANNA IVAN OLGA STANISLAW ZOFIA MILAN VERA JOSEF LUDMILA DRAGAN NADA",
      "PO PO CZ UR YU BL", 2);
  // Italian
  add("AB AL AMB BAR BEL BON CAL CAP CAR CAS COL CON COS DAL DE DI FAL FER FIOR GAL GIAN GRA LAN "
      "LOM LUC MAN MAR MAS MON NAR ORS PAL PAS PER PIC RIC ROS SAL SAN SCAR SPAD TAR TOR VAL VEN "
      "VIT ZAN ZAMB MUO PUN SCI",
      "AN EL IN ER ON ETT ARD OL UCC",
      "I O A INI ETTI ELLO ONE ARO UCCI ATO ESE OTTI ANO IERI",
      "GIUSEPPE MARIA GIOVANNI ROSA ANTONIO LUCIA FRANCESCO TERESA PIETRO CARMELA LUIGI ANGELA",
      "IT IT IT SZ AR", 2);
  // Spanish and Portuguese
  add("AG AL ALV ARR BAR BEN CAB CAM CAR CAST COR DEL DOM ECH ESC FER FIG GAL GAR GOM GUT HER IB "
      "IT JIM LOP LOZ MAD MAR MED MEN MOR NAV NUN OCH OR PAC PAR PER QUI RAM REY ROD RUB SAL SAN "
      "SOT TOR URR VAL VEG VIL ZAM ZUB",
      "AR EN AL IN ER OR AB",
      "EZ ES ADO ERO ANO ILLA EDA ALES OS INO ETA IDO ADA ON AGA ARRA",
      "JOSE MARIA JUAN CARMEN ANTONIO DOLORES MANUEL ISABEL FRANCISCO PILAR JOAO ROSARIO",
      "SP SP PT ME AR CH PE CU VE CO UG BR", 2);
  // French
  add("AB AU BEAU BEL BLAN BOU BRI CHA CHE CLE COU DAU DEL DES DU FAU FON GAU GIR GUI JAU LA LAC "
      "LE LEB MAR MON PAR PEL POI QUES RIV ROU SAU TAL THI VAL VER VIL",
      "- - - EL AR",
      "ET OT EAU IER ARD AULT ON EL IN ELLE ERT AUD ANT OIS ERON ANGE",
      "JEAN MARIE PIERRE JEANNE LOUIS MARGUERITE JACQUES ANNE HENRI LOUISE JEAN-BAPTISTE CLAUDE",
      "FR FR FR BE SZ CN AL MO SE", 1);
  // Dutch
  add("AAL BAK BOS DEK DIJK GRO HEN HOOG JANS KLE KOK MEE MEU NIEU OOS PIET ROO SCHOU SMI STE "
      "TEU VER VOS WIJ ZWA",
      "- - E",
      "MAN SMA STRA EN HUIS INK ENS ER KAMP BROEK DIJK",
      "JAN GRIETJE PIETER ANTJE WILLEM NEELTJE HENDRIK MARIA CORNELIS JOHANNA DIRK",
      "ND ND BE SF IS", 1);
  // Scottish and Irish, with Mac, Mc or O'
  add("MAC MC MC MC O'",
      "-",
      "ALLISTER ARTHUR CANN CARTHY CORMACK DONALD DOUGALL FARLANE GILL GOWAN GRATH INTOSH INNES "
      "KAY KENNA LEAN LEOD MAHON MILLAN NAB NALLY PHERSON QUEEN RAE TAVISH BRIDE CONNELL DERMOTT",
      "PATRICK BRIDGET MICHAEL MARY JAMES CATHERINE DONALD MORAG SEAMUS NORA ANGUS EILEEN",
      "BN ID ID CN AS", 0);
  // Greek
  add("AN AR CHR DIM EL GEO IO KAR KON KOS LAM MAN NIK PAN PAP PET SAR STA THE VAS VLA XEN ZAF",
      "A O I AN ON OP ID",
      "AKIS OPOULOS IDIS OU AS IOS AKOS ATOS ELIS OGLOU",
      "GEORGIOS MARIA IOANNIS ELENI KONSTANTINOS AIKATERINI DIMITRIOS SOFIA NIKOLAOS ANNA",
      "GR GR CY EG TU", 1);
  // Hungarian
  add("BAL BAR CSA DEAK FAR FEH GAL HOR JUH KIS KOV LAK MOL NAGY OR PAP SZAB SZE TOTH VAR ZOL",
      "- - A E",
      "ACS OS AI ASZ ER ELY I ANYI OTH ECZ",
      "ISTVAN ERZSEBET JANOS MARIA LASZLO ILONA FERENC KATALIN JOZSEF",
      "HU HU RO AU CZ", 1);
  // Finnish
  add("AAL HAK HEIK JAA JOK KAL KORH KOS LAH LEH MAK MIET NIE PEK RAN SAL TAM TER VIR YLI",
      "A I O AN IN",
      "NEN LA MAA INEN ONEN OLA NIEMI VAARA KARI STO",
      "JUHO MARIA MATTI AINO ANTTI HELMI VAINO LYYDIA KALLE",
      "FI FI SW UR", 1);
  // Turkish
  add("AK ARS AY BAL BAY CAN DEM DOG ERD GUL KAR KAY KOC OZ SAH TUR YAL YIL YUC",
      "- - A E",
      "AN IR TURK OGLU KAYA DAG EL SOY CI",
      "MEHMET AYSE AHMET FATMA MUSTAFA EMINE ALI HATICE HASAN",
      "TU TU CY GE", 1);
  // Arabic
  add("ABD AL AZ BAK FAR HAD HAM HAS JAB KAR KHAL MAN MUS NAS QAS RAH SAL SAB TAH YAS ZAH",
      "- - A",
      "AN I IR AWI OUR ID AR EH OUB ANI",
      "MUHAMMAD FATIMA AHMAD AMINA YUSUF KHADIJA IBRAHIM MARYAM OMAR ZAINAB",
      "EG SY LE IQ SA JO MO AL TN KU", 1);
  // Japanese
  add("A HA I KA KI KO MA MI MO NA NI O SA SU TA TO U WA YA YO",
      "KA MA TA SHI MO NO RA YA ZA GA HA KU MU",
      "DA TA MOTO MURA KAWA NO YAMA SAKI HARA GUCHI SHITA ZAKI",
      "HIROSHI YOSHIKO TARO HANAKO KENJI FUMIKO ICHIRO SACHIKO MINORU",
      "JA JA BR PE", 1);
  // Chinese and Korean
  add("CHANG CHEN CHO HAN HO HUANG JUNG KANG KIM KWAN LAM LEE LI LIM LIU PARK SONG TAN TSAI "
      "WONG WU YANG YI ZHAO",
      "-", "-",
      "WEI MEI JIAN LING MING HUA CHUN YONG LAN",
      "CI KO HK TW SG ML TH", 0);
  // Indian
  add("AGAR BAN BHAT CHAT DAS DES GAN GUP IYER JOS KAP KRISH MEH NAR PAT RAM RAO SEN SHAR SIN "
      "SRI VAR",
      "- - A",
      "WAL ERJEE TA HI EL AN AYAN AMURTHY ANI MA GH",
      "RAJ SITA ARJUN LAKSHMI VIJAY PARVATI SURESH KAMALA RAVI",
      "IN IN PA SL BG KE FJ", 1);
  // West, East and Southern African
  add("ABA ADE AKIN BAN CHI DLA EKW KAM KIP KOF MBA MWA NDI NKO OBI OKO OLU ODU SEK TEM UMA ZUL",
      "A E O I BA LA NDE WU",
      "ANI EMI ORO U WE NDA LE SI ONGO KA YE CHE",
      "KWAME AMA ADE NGOZI KOFI ABENA CHINEDU FOLA JOMO WANJIRU SIPHO",
      "NG GH KE ZA ZM TA UD SE CM", 1);
  // Irish without a prefix
  add("BRENN DON DOUG FLAN GAL KEL MUR QUIN SULL CAS DEL HAN KEEN NOL ROU",
      "-",
      "AN EY IGAN AGH ELL IVAN EARY OHUE ANE",
      "PATRICK BRIDGET MICHAEL MARY JAMES CATHERINE SEAMUS NORA EILEEN",
      "BN ID ID CN AS", 0);
  return f;
}

// The last file whose code is at or before the surname.
int FileOf(std::string_view surname) {
  auto it = std::upper_bound(kFileCodes.begin(), kFileCodes.end(), surname);
  if (it == kFileCodes.begin()) throw std::logic_error("surname before AAA: " + std::string(surname));
  return static_cast<int>(it - kFileCodes.begin()) - 1;
}

// Rejects the awkward joins of syllables: three vowels in a row (but EAU, IEU, OUI), a doubled
// I or U, four consonants in a row unless they hold SCH. Y breaks both kinds of run.
bool Plausible(std::string_view name) {
  auto vowel = [](char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; };
  if (name.find("II") != std::string_view::npos || name.find("UU") != std::string_view::npos) return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    bool same = i < name.size() && i > start && name[i] >= 'A' && name[i] <= 'Z' && name[i] != 'Y' &&
                vowel(name[i]) == vowel(name[start]) && name[start] != 'Y';
    if (same) continue;
    std::string_view run = name.substr(start, i - start);
    if (!run.empty() && run[0] >= 'A' && run[0] <= 'Z' && run[0] != 'Y') {
      if (vowel(run[0]) && run.size() >= 3 && run != "EAU" && run != "IEU" && run != "OUI") return false;
      if (!vowel(run[0]) && run.size() >= 4 && run.find("SCH") == std::string_view::npos) return false;
    }
    start = i;
  }
  return true;
}

std::string Compose(Random& rng, const Flavour& f) {
  std::string name = rng.Pick(f.onsets);
  int middles = f.max_middles == 0 ? 0 : rng.Below(f.max_middles + 1);
  for (int i = 0; i < middles; ++i) name += rng.Pick(f.middles);
  name += rng.Pick(f.endings);
  return name;
}

// Names the design's own examples use: they are written as fixed entries, and the random
// surnames keep clear of them (no other surname beginning with KORV, so that KORV? finds
// exactly KORV, KORVEN and KORVIS).
bool Reserved(std::string_view s) {
  static constexpr std::array<std::string_view, 14> kReserved = {
      "VARLOW", "KORV", "KORVEN", "KORVIS", "KO", "KOR", "SCARBET",
      "DASHKEN", "TOSOKIV", "CALBER", "KALBER", "BESKIN", "SKORBA", "SLEVOK"};
  if (s.substr(0, 4) == "KORV") return true;
  return std::find(kReserved.begin(), kReserved.end(), s) != kReserved.end();
}

struct Surname {
  std::string text;
  int flavour;
};

// For every file a list of distinct surnames within its range, in a shuffled order.
std::vector<std::vector<Surname>> MakeSurnamePools(Random& rng, const std::vector<Flavour>& flavours,
                                                   std::size_t wanted) {
  std::vector<std::map<std::string, int>> found(kFileCodes.size());
  std::set<std::string> prefixes;  // first three letters seen in composed names
  std::size_t full = 0;
  const std::size_t attempts = 400'000 + 4'000 * wanted;
  for (std::size_t a = 0; a < attempts && full < kFileCodes.size(); ++a) {
    int fl = rng.Below(static_cast<int>(flavours.size()));
    std::string name = Compose(rng, flavours[fl]);
    if (fl == 7 && rng.Percent(8)) name = std::string(rng.Percent(50) ? "VAN " : "VAN DER ") + name;
    if (fl == 4 && rng.Percent(5)) name = "DI " + name;
    if (fl == 6 && rng.Percent(4)) name = "DU " + name;
    if (rng.Percent(1.5)) name += "-" + Compose(rng, flavours[fl]);
    if (name.size() < 2 || Reserved(name) || !Plausible(name)) continue;
    if (name.size() >= 3) prefixes.insert(name.substr(0, 3));
    auto& bucket = found[static_cast<std::size_t>(FileOf(name))];
    if (bucket.size() >= wanted) continue;
    if (bucket.emplace(name, fl).second && bucket.size() == wanted) ++full;
  }
  // A range that the syllables hardly reach gets names whose first three letters are taken from
  // the range (preferring beginnings that composed names have) and whose rest is a composed tail.
  for (std::size_t i = 0; i < kFileCodes.size(); ++i) {
    std::string low(kFileCodes[i]);
    std::string high = i + 1 < kFileCodes.size() ? std::string(kFileCodes[i + 1]) : "ZZZ{";
    std::vector<std::string> starts;
    for (auto it = prefixes.lower_bound(low); it != prefixes.end() && *it < high; ++it) starts.push_back(*it);
    if (starts.empty()) starts.push_back(low);
    for (int guard = 0; found[i].size() < wanted && guard < 100'000; ++guard) {
      int fl = rng.Below(static_cast<int>(flavours.size()));
      std::string tail = Compose(rng, flavours[fl]);
      if (tail.size() <= 4) continue;
      std::string name = rng.Pick(starts) + tail.substr(3);
      if (Reserved(name) || !Plausible(name) || FileOf(name) != static_cast<int>(i)) continue;
      found[i].emplace(name, fl);
    }
  }
  std::vector<std::vector<Surname>> pools(kFileCodes.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& [text, fl] : found[i]) pools[i].push_back({text, fl});
    for (std::size_t k = pools[i].size(); k > 1; --k)
      std::swap(pools[i][k - 1], pools[i][static_cast<std::size_t>(rng.Below(static_cast<int>(k)))]);
  }
  return pools;
}

// Which source indices name periodicals: their titles have no colon, while books ("authors:
// title, year") and documents ("body: document, date") have one.
std::vector<bool> ReadPeriodicals(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the source titles " + path.string());
  std::vector<bool> periodical(kSourceCount + 1, false);
  std::string line;
  int index = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (++index > kSourceCount) break;
    periodical[static_cast<std::size_t>(index)] = line.find(':') == std::string::npos;
  }
  if (index != kSourceCount) throw std::runtime_error(path.string() + " does not hold 318 titles");
  return periodical;
}

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

std::string SourceCode(int index) {
  return {static_cast<char>('A' + index / 26), static_cast<char>('A' + index % 26)};
}

// The parts of one record, before they are written.
struct Record {
  std::string surname, next, least, countries, sources;
  bool blank_after_surname = false;  // written "SMITH ," : the reader drops the blank
  bool quote_next = false;           // a quoted field that needs no quotes, a blank after it
};

struct Entry {
  std::vector<Record> records;
  std::string surname() const { return records.front().surname; }
};

class EntryMaker {
 public:
  EntryMaker(Random& rng, const std::vector<Flavour>& flavours, const std::vector<bool>& periodical)
      : rng_(rng), flavours_(flavours), periodical_(periodical) {}

  std::string GivenName(const Flavour& f) {
    if (rng_.Percent(12)) return std::string(1, static_cast<char>('A' + rng_.Below(26)));  // initial
    std::string g = rng_.Pick(f.given);
    if (rng_.Percent(0.6)) g += ", " + rng_.Pick(f.given);  // two names, written in quotes
    return g;
  }

  std::string LeastName(const Flavour& f) {
    int r = rng_.Below(1000);
    if (r < 560) return "";
    if (r < 720) return std::string(1, static_cast<char>('A' + rng_.Below(26)));
    if (r < 930) return rng_.Pick(f.given);
    static constexpr std::array<std::string_view, 8> kSuffixes = {"JR", "SR", "II", "III", "JR., ESQ",
                                                                 "ESQ", "DR", "JR."};
    return std::string(kSuffixes[static_cast<std::size_t>(rng_.Below(8))]);
  }

  // One country group: code, first year, last year.
  std::string Group(const Flavour& f, int* first_year) {
    std::string code = rng_.Percent(65) ? rng_.Pick(f.countries)
                                        : std::string(kCountryCodes[static_cast<std::size_t>(rng_.Below(145))]);
    int first, last;
    int r = rng_.Below(1000);
    if (r < 25) {  // recorded before 1930
      first = rng_.Between(25, 29);
      last = first + rng_.Below(10);
    } else if (r < 50) {  // still recorded in the 1990s
      first = rng_.Between(82, 92);
      last = std::max(first, rng_.Between(90, 98));
    } else {
      first = rng_.Between(30, 89);
      last = rng_.Percent(40) ? first : std::min(89, first + rng_.Between(1, 14));
    }
    if (first_year) *first_year = first;
    return code + TwoDigits(first) + TwoDigits(last);
  }

  std::string Countries(const Flavour& f, int* year) {
    if (rng_.Percent(5)) return "";
    int r = rng_.Below(100);
    int groups = r < 62 ? 1 : r < 87 ? 2 : r < 96 ? 3 : 4;
    std::string s;
    for (int g = 0; g < groups; ++g) s += Group(f, g == 0 ? year : nullptr);
    return s;
  }

  std::string Issue(int source, int year, bool* comma) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE",
        "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    static constexpr std::array<std::string_view, 4> kSeasons = {"SPRING", "SUMMER", "AUTUMN", "WINTER"};
    int y = std::clamp(year + rng_.Between(-2, 6), 28, 95);
    if (periodical_[static_cast<std::size_t>(source)]) {
      if (rng_.Percent(15)) return "";
      int r = rng_.Below(100);
      if (r < 35) return std::to_string(rng_.Between(1, 28)) + "/" + std::to_string(rng_.Between(1, 12)) + "/" + TwoDigits(y);
      if (r < 55) return std::to_string(rng_.Between(1, 12)) + "/19" + TwoDigits(y);
      if (r < 70) return std::string(kSeasons[static_cast<std::size_t>(rng_.Below(4))]) + " 19" + TwoDigits(y);
      if (r < 85) {
        std::string month(kMonths[static_cast<std::size_t>(rng_.Below(12))]);
        if (rng_.Percent(3)) {  // a date with a comma: the whole sources field goes into quotes
          *comma = true;
          return month + " " + std::to_string(rng_.Between(1, 28)) + ", 19" + TwoDigits(y);
        }
        return month + " 19" + TwoDigits(y);
      }
      if (r < 93) return "NO " + std::to_string(rng_.Between(1, 240));
      return "VOL " + std::to_string(rng_.Between(1, 40)) + " NO " + std::to_string(rng_.Between(1, 12));
    }
    int r = rng_.Below(1000);
    if (r < 25) return "VOL " + std::to_string(rng_.Between(1, 4));
    if (r < 40) return "PART " + std::to_string(rng_.Between(1, 6));
    if (r < 50) return "2ND ED";
    if (r < 58) return "SUPPL";
    return "";
  }

  std::string PageItem() {
    static constexpr std::array<std::string_view, 8> kRoman = {"I", "II", "IV", "VII", "IX", "XII", "XIV", "XX"};
    int r = rng_.Below(1000);
    if (r < 4) return std::string(kRoman[static_cast<std::size_t>(rng_.Below(8))]);
    int first = rng_.Percent(70) ? rng_.Between(1, 250) : rng_.Between(1, 900);
    if (r < 560) return std::to_string(first);
    int last = first + rng_.Between(1, rng_.Percent(80) ? 12 : 60);
    std::string full = std::to_string(last);
    if (r < 800 || first < 10) return std::to_string(first) + "-" + full;
    // Shortened last page: its final k digits, read against the final k digits of the first
    // page; possible when the digits in front of them agree.
    int digits = static_cast<int>(full.size());
    int power = 10, k = 1;
    while (k < digits && first / power != last / power) power *= 10, ++k;
    if (k >= digits) return std::to_string(first) + "-" + full;
    k = rng_.Between(k, digits - 1);
    return std::to_string(first) + "-" + full.substr(full.size() - static_cast<std::size_t>(k));
  }

  std::string Citation(int year, bool* comma) {
    int source = rng_.Percent(30) ? rng_.Between(1, 40) : rng_.Between(1, kSourceCount);  // some cited often
    std::string c = SourceCode(source) + Issue(source, year, comma) + "(";
    if (!rng_.Percent(11)) {
      int count = rng_.Percent(70) ? 1 : rng_.Percent(75) ? 2 : 3;
      std::vector<std::string> items;
      for (int i = 0; i < count; ++i) items.push_back(PageItem());
      // In page order, as a compiler would cite them; roman numerals (front matter) first.
      std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(a.c_str()) < std::atoi(b.c_str());
      });
      for (std::size_t i = 0; i < items.size(); ++i) c += (i ? " " : "") + items[i];
    }
    return c + ")";
  }

  // Citations for one record: none to three.
  std::string Sources(int year, int count, bool* comma) {
    std::string s;
    for (int i = 0; i < count; ++i) s += Citation(year, comma);
    return s;
  }

  int CitationCount() {
    int r = rng_.Below(100);
    return r < 3 ? 0 : r < 70 ? 1 : r < 92 ? 2 : 3;
  }

  Entry Make(const Surname& s, const std::string* next = nullptr, const std::string* least = nullptr) {
    const Flavour& f = flavours_[static_cast<std::size_t>(s.flavour)];
    Record first;
    first.surname = s.text;
    first.next = next ? *next : rng_.Percent(7) ? "" : GivenName(f);
    first.least = least ? *least : LeastName(f);
    int year = rng_.Between(30, 85);
    first.countries = Countries(f, &year);
    int r = rng_.Below(1000);
    int records = r < 40 ? 2 : r < 52 ? 3 : 1;
    first.blank_after_surname = rng_.Percent(1);
    first.quote_next = !first.next.empty() && rng_.Percent(0.5);
    Entry e;
    e.records.push_back(first);
    for (int k = 1; k < records; ++k) {
      Record c = first;  // the names again; the countries only in the first record
      c.countries.clear();
      c.blank_after_surname = false;
      e.records.push_back(c);
    }
    for (std::size_t k = 0; k < e.records.size(); ++k) {
      bool comma = false;
      bool last = k + 1 == e.records.size();
      int count = CitationCount();
      if (k > 0 && last) count = std::max(count, 1);  // a record goes on only to cite more
      if (!last && rng_.Percent(8)) count = 0;         // "*" alone
      std::string src = Sources(year, count, &comma);
      if (!last) src += "*";
      if (comma) src = "\"" + src + "\"";
      else if (!last && rng_.Percent(3)) src += "  ";  // blanks after the mark, dropped by the reader
      e.records[k].sources = src;
    }
    return e;
  }

 private:
  Random& rng_;
  const std::vector<Flavour>& flavours_;
  const std::vector<bool>& periodical_;
};

std::string Field(const std::string& value) {
  if (value.find(',') != std::string::npos) return "\"" + value + "\"";
  return value;
}

std::string Line(const Record& r) {
  std::string line = Field(r.surname);
  if (r.blank_after_surname) line += " ";
  line += ",";
  line += r.quote_next ? "\"" + r.next + "\" " : Field(r.next);
  line += "," + Field(r.least) + "," + Field(r.countries) + ",";
  // An already quoted sources field is written as it is.
  line += (!r.sources.empty() && r.sources.front() == '"') ? r.sources : Field(r.sources);
  return line + "\r\n";
}

// The entries the examples of the program's documentation name, by surname.
void AddExampleEntries(EntryMaker& maker, std::vector<std::vector<Entry>>& files) {
  auto add = [&](const std::string& surname, int flavour, const std::string& next, const std::string& least) {
    Entry e = maker.Make({surname, flavour}, &next, &least);
    files[static_cast<std::size_t>(FileOf(surname))].push_back(std::move(e));
    return &files[static_cast<std::size_t>(FileOf(surname))].back();
  };
  // VARLOW: next names that a requested T or TAVIN does and does not match.
  for (const char* next : {"TAVIN", "T", "", "TA", "TAVINO", "TOLVEN"}) add("VARLOW", 0, next, "");
  Entry* tavin = add("VARLOW", 0, "TAVIN", "J");
  if (tavin->records.size() == 1) {  // one VARLOW TAVIN runs over two records
    Record more = tavin->records.front();
    more.countries.clear();
    tavin->records.front().sources += "*";
    more.sources = "BC(17-19)";
    tavin->records.push_back(more);
  }
  for (const char* s : {"KORV", "KORVEN", "KORVIS", "KORWIN", "KORWACKI", "KOR", "KOSTKA"}) add(s, 3, "JAN", "");
  add("KORVEN", 3, "ANNA", "M");
  add("KO", 15, "MING", "");
  for (const char* s : {"SCARBET", "DASHKEN", "DASKIN", "TOSOKIV", "CALBER", "KALBER", "SKORBA", "SLEVOK"})
    add(s, 0, "WILLIAM", "");
  add("SKARBIT", 0, "ANNE", "");
  Entry* beskin = add("BESKIN", 1, "ANNA", "");
  beskin->records.front().countries = "IT7582FR8080";
  add("BESKIN", 1, "OTTO", "");
}

struct Options {
  fs::path out;
  int scale = 1;
  std::uint64_t seed = 0x51A7E0DB1983ULL;
  bool disks = false;
  fs::path sources = QUORBIX_DEFAULT_SOURCES;
};

[[noreturn]] void Usage() {
  std::cerr << "usage: make_demo_db OUTDIR [--scale N] [--seed S] [--disks] [--sources FILE]\n";
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (++i >= argc) Usage();
      return argv[i];
    };
    if (a == "--scale") {
      o.scale = std::atoi(value().c_str());
      if (o.scale < 1 || o.scale > 1000) Usage();
    } else if (a == "--seed") {
      o.seed = std::strtoull(value().c_str(), nullptr, 0);
    } else if (a == "--disks") {
      o.disks = true;
    } else if (a == "--sources") {
      o.sources = value();
    } else if (!a.empty() && a[0] != '-' && o.out.empty()) {
      o.out = a;
    } else {
      Usage();
    }
  }
  if (o.out.empty()) Usage();
  return o;
}

int Run(const Options& o) {
  Random rng(o.seed);
  const std::vector<Flavour> flavours = MakeFlavours();
  const std::vector<bool> periodical = ReadPeriodicals(o.sources);
  const std::size_t distinct = 70 + 50 * static_cast<std::size_t>(o.scale);
  const std::vector<std::vector<Surname>> pools =
      MakeSurnamePools(rng, flavours, std::min<std::size_t>(distinct, 3000));
  EntryMaker maker(rng, flavours, periodical);

  std::vector<std::vector<Entry>> files(kFileCodes.size());
  AddExampleEntries(maker, files);
  std::vector<std::size_t> sizes(kFileCodes.size(), 0);
  std::size_t entries = 0, records = 0, total = 0;
  for (std::size_t i = 0; i < kFileCodes.size(); ++i) {
    const std::vector<Surname>& pool = pools[i];
    if (pool.empty()) throw std::logic_error("no surnames for file " + std::string(kFileCodes[i]));
    std::size_t target = kFileBytes * static_cast<std::size_t>(o.scale) *
                         static_cast<std::size_t>(rng.Between(85, 115)) / 100;
    std::size_t bytes = 0;
    for (const Entry& e : files[i])
      for (const Record& r : e.records) bytes += Line(r).size();
    while (bytes < target) {
      // Some surnames are common: the square favours the front of the shuffled pool.
      double u = static_cast<double>(rng.Below(1'000'000)) / 1'000'000.0;
      const Surname& s = pool[static_cast<std::size_t>(u * u * static_cast<double>(pool.size()))];
      files[i].push_back(maker.Make(s));
      for (const Record& r : files[i].back().records) bytes += Line(r).size();
    }
    std::stable_sort(files[i].begin(), files[i].end(),
                     [](const Entry& a, const Entry& b) { return a.surname() < b.surname(); });
    std::string text;
    for (const Entry& e : files[i]) {
      if (FileOf(e.surname()) != static_cast<int>(i)) throw std::logic_error("surname out of range: " + e.surname());
      for (const Record& r : e.records) text += Line(r), ++records;
    }
    entries += files[i].size();
    sizes[i] = text.size();
    total += text.size();
    dbtools::WriteWholeFile((o.out / kFileCodes[i]).string(), text);
    // Only one file's entries are held at a time: at --scale 1000 all of them would take GBs.
    std::vector<Entry>().swap(files[i]);
  }

  std::cout << "make_demo_db: " << entries << " entries, " << records << " records, " << total
            << " bytes in 155 files\n";
  bool fits = true;
  for (const DataDisk& d : kDataDisks) {
    std::size_t share = 0;
    for (std::size_t i = 0; i < kFileCodes.size(); ++i)
      if (kFileCodes[i] >= d.first && kFileCodes[i] < d.upper) share += sizes[i];
    std::cout << "  disk " << d.directory << ": " << share << " bytes\n";
    if (o.scale == 1 && share > d.capacity) {
      std::cerr << "make_demo_db: disk " << d.directory << " holds " << share << " bytes, more than "
                << d.capacity << "\n";
      fits = false;
    }
  }
  if (!fits) return 1;
  if (o.disks) dbtools::LayOutDisks(database::Tables(), o.out.string(), (o.out / "disks").string());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = Parse(argc, argv);
  try {
    fs::create_directories(o.out);
    return Run(o);
  } catch (const std::exception& e) {
    std::cerr << "make_demo_db: " << e.what() << "\n";
    return 1;
  }
}
