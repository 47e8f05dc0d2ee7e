/*
 * Turns a static table of word lists into the vector of flavours that the generator draws names
 * from. The lists are plain text in the table, so one can be edited as a single string;
 * MakeFlavours splits them with Words and carries the numbers and prefixes over unsplit. The
 * vector keeps the row order of the table, and FlavourOf turns a language into an index into it.
 * Such an index therefore holds just for a vector with the same order. No state is kept between
 * calls: MakeFlavours builds a new vector each time.
 */
#include "tools/demo_flavours.h"

#include <sstream>
#include <stdexcept>

namespace demo {
namespace {

// One flavour as text: each list holds words separated by blanks, "-" standing for nothing.
struct FlavourText {
  // FlavourOf compares this text exactly, so a caller asking for a language must spell it as the
  // row does, capitals included.
  std::string_view language;
  // A repeated word weighs more under an even pick: MC stands three times among the five onsets
  // MAC MC MC MC O', which gives it 60 percent.
  std::string_view onsets;
  // The number of "-" sets how often a syllable is left out: four of the ten English middles are
  // "-", so an even pick is empty 4 times in 10.
  std::string_view middles;
  // A list with nothing to offer still needs its "-", because Random::Pick takes a remainder by
  // the size of the list and cannot work on an empty one. The Chinese and Korean ending "-"
  // becomes one empty string, so KIM stays KIM.
  std::string_view endings;
  std::string_view given;
  std::string_view countries;
  // With 2, as in the Slavic row, KOR, EN, OV and SKI can make KORENOVSKI; with 0 the onset meets
  // the ending directly, as MAC and DONALD do.
  int max_middles;
  // A row that stops after max_middles gets 0 here and two empty prefixes. The Dutch 8 is shared
  // by two prefixes, so about 4 surnames in 100 get each.
  double prefix_percent = 0;  // of the surnames, which stand behind a prefix word
  // The text carries its own trailing blank, as in "DI ", which separates it from the surname.
  std::string_view prefix = "";
  std::string_view second_prefix = "";  // when set, taken as often as prefix
};

// A list that runs over several lines is one literal, joined with nothing in between. The blank
// before each closing quote keeps words apart: without it HOL and HUNT would become HOLHUNT.
// Moving a row changes the indexes that FlavourOf returns.
constexpr FlavourText kFlavourTexts[] = {
    {"English",
     "ASH BAR BRAD BROOK CAR CHAD COL CROW DAL DEN DRAY ED ELL FAR FOX GAR GREEN HAL HAR HOL "
     "HUNT KEN KING LAM LANG LOW MAR MOR NEW NOR OAK PEN PRES RAD RED ROW SAD SHAW STAN STOCK "
     "THORN TOW TRE UP WAL WAR WEST WHIT WIL WOOD YAR YOUNG ABB ALD AMB AYL BEL BIR BLA BUR "
     "CHE CLA COOP DUN EVE FEN FUL GOD HAD HEW HIG JEN KEM LIN MID PAR PEM PRI RAV SEL SOM "
     "STR SUT TAY THO TUR VIN WEB WHE WIN WOR WYA",
     "ER IN ING ON AL EL - - - -",
     "TON LEY FORD WOOD SON BY HAM WELL FIELD MAN WORTH LOW COTT BURY DALE - S ER INGS STONE "
     "RIDGE WICK MORE",
     "JOHN MARY WILLIAM ELIZABETH THOMAS SARAH GEORGE ANNE HENRY MARGARET EDWARD ALICE ROBERT "
     "JANE ARTHUR EDITH",
     "BN BN BN AS CN NZ ID SF",
     1},
    {"German",
     "AB AL BAU BECK BERG BRAND DIET EB EHR ENG FA FRIED GEB GOTT GRU HAB HART HEIN HOFF JA KAU "
     "KEL KLE KRAU KUH LAN LEH LIND MAI MEI MUL NEU OBER OST PFEI RAU REI ROTH SAU SCHAU SCHMI "
     "SCHNEI SCHU SEI STEIN STRAU THIE TRAU UHL VOG WAG WEI WIN WOLF ZIM ZELL ZIE DREY HUN KIR",
     "EN EL ER - - -",
     "ER MANN BERG HARDT HOLZ MEIER STEIN LER EL KE INGER BACH FELD DORF HUBER NER RICH WALD ECK",
     "HANS ANNA KARL GRETE FRIEDRICH ELISABETH WILHELM MARTHA OTTO KATHARINA HEINRICH FRIEDA ERNST",
     "GE GE GE AU SZ",
     1},
    {"Scandinavian",
     "AAS AND BJOR BERG DAHL EK ELF ENG FJEL GUN HAL HAUG HOLM IVER JOHAN KRIS LAR LIND LUND MOE "
     "NIL NORD OL PEDER RAS SAND SKOG SOL STRAND SVEN THOR TOR VIK WEST HED SKAR SKJ",
     "- - E A",
     "SEN SON STROM BERG DAHL LUND GAARD VIK HEIM NES RUD QVIST LIN STAD AS",
     "OLAF INGRID LARS SIGRID NILS ASTRID ERIK KARIN SVEN BIRGIT HALVARD TORA",
     "NO SW DN FI IC",
     1},
    {"Slavic",
     "BAR BEL BOG BRZE CHOD DAB DOBR DRAG DUD GOR GRAB HRU JAN JAS KAM KOL KOR KOS KOV KOZ KRA "
     "KUZ LES LIP MAL MAZ MIL NOV OBR ORL OS PAS PET POL RAD ROG SAV SKOR SLAV SOB SOK STAN SVOB "
     "TAR TOM VAS VES VOL WOJ ZAB ZAL ZEL ZIM DZI GZY KRI SMO",
     "A O I E AN EN OV IN OL",
     "OV OVA EV SKI SKA CZYK IC OVIC ENKO IAK EK AK INSKI CIK OWSKI IN KO UK AN",
     "JAN MARIA PIOTR ANNA IVAN OLGA STANISLAW ZOFIA MILAN VERA JOSEF LUDMILA DRAGAN NADA",
     "PO PO CZ UR YU BL",
     2},
    {"Italian",
     "AB AL AMB BAR BEL BON CAL CAP CAR CAS COL CON COS DAL DE DI FAL FER FIOR GAL GIAN GRA LAN "
     "LOM LUC MAN MAR MAS MON NAR ORS PAL PAS PER PIC RIC ROS SAL SAN SCAR SPAD TAR TOR VAL VEN "
     "VIT ZAN ZAMB MUO PUN SCI",
     "AN EL IN ER ON ETT ARD OL UCC",
     "I O A INI ETTI ELLO ONE ARO UCCI ATO ESE OTTI ANO IERI",
     "GIUSEPPE MARIA GIOVANNI ROSA ANTONIO LUCIA FRANCESCO TERESA PIETRO CARMELA LUIGI ANGELA",
     "IT IT IT SZ AR",
     2, 5, "DI "},
    {"Spanish and Portuguese",
     "AG AL ALV ARR BAR BEN CAB CAM CAR CAST COR DEL DOM ECH ESC FER FIG GAL GAR GOM GUT HER IB "
     "IT JIM LOP LOZ MAD MAR MED MEN MOR NAV NUN OCH OR PAC PAR PER QUI RAM REY ROD RUB SAL SAN "
     "SOT TOR URR VAL VEG VIL ZAM ZUB",
     "AR EN AL IN ER OR AB",
     "EZ ES ADO ERO ANO ILLA EDA ALES OS INO ETA IDO ADA ON AGA ARRA",
     "JOSE MARIA JUAN CARMEN ANTONIO DOLORES MANUEL ISABEL FRANCISCO PILAR JOAO ROSARIO",
     "SP SP PT ME AR CH PE CU VE CO UG BR",
     2},
    {"French",
     "AB AU BEAU BEL BLAN BOU BRI CHA CHE CLE COU DAU DEL DES DU FAU FON GAU GIR GUI JAU LA LAC "
     "LE LEB MAR MON PAR PEL POI QUES RIV ROU SAU TAL THI VAL VER VIL",
     "- - - EL AR",
     "ET OT EAU IER ARD AULT ON EL IN ELLE ERT AUD ANT OIS ERON ANGE",
     "JEAN MARIE PIERRE JEANNE LOUIS MARGUERITE JACQUES ANNE HENRI LOUISE JEAN-BAPTISTE CLAUDE",
     "FR FR FR BE SZ CN AL MO SE",
     1, 4, "DU "},
    {"Dutch",
     "AAL BAK BOS DEK DIJK GRO HEN HOOG JANS KLE KOK MEE MEU NIEU OOS PIET ROO SCHOU SMI STE "
     "TEU VER VOS WIJ ZWA",
     "- - E",
     "MAN SMA STRA EN HUIS INK ENS ER KAMP BROEK DIJK",
     "JAN GRIETJE PIETER ANTJE WILLEM NEELTJE HENDRIK MARIA CORNELIS JOHANNA DIRK",
     "ND ND BE SF IS",
     1, 8, "VAN ", "VAN DER "},
    {"Scottish and Irish",  // the onsets are Mac, Mc and O'
     "MAC MC MC MC O'",
     "-",
     "ALLISTER ARTHUR CANN CARTHY CORMACK DONALD DOUGALL FARLANE GILL GOWAN GRATH INTOSH INNES "
     "KAY KENNA LEAN LEOD MAHON MILLAN NAB NALLY PHERSON QUEEN RAE TAVISH BRIDE CONNELL DERMOTT",
     "PATRICK BRIDGET MICHAEL MARY JAMES CATHERINE DONALD MORAG SEAMUS NORA ANGUS EILEEN",
     "BN ID ID CN AS",
     0},
    {"Greek",
     "AN AR CHR DIM EL GEO IO KAR KON KOS LAM MAN NIK PAN PAP PET SAR STA THE VAS VLA XEN ZAF",
     "A O I AN ON OP ID",
     "AKIS OPOULOS IDIS OU AS IOS AKOS ATOS ELIS OGLOU",
     "GEORGIOS MARIA IOANNIS ELENI KONSTANTINOS AIKATERINI DIMITRIOS SOFIA NIKOLAOS ANNA",
     "GR GR CY EG TU",
     1},
    {"Hungarian",
     "BAL BAR CSA DEAK FAR FEH GAL HOR JUH KIS KOV LAK MOL NAGY OR PAP SZAB SZE TOTH VAR ZOL",
     "- - A E",
     "ACS OS AI ASZ ER ELY I ANYI OTH ECZ",
     "ISTVAN ERZSEBET JANOS MARIA LASZLO ILONA FERENC KATALIN JOZSEF",
     "HU HU RO AU CZ",
     1},
    {"Finnish",
     "AAL HAK HEIK JAA JOK KAL KORH KOS LAH LEH MAK MIET NIE PEK RAN SAL TAM TER VIR YLI",
     "A I O AN IN",
     "NEN LA MAA INEN ONEN OLA NIEMI VAARA KARI STO",
     "JUHO MARIA MATTI AINO ANTTI HELMI VAINO LYYDIA KALLE",
     "FI FI SW UR",
     1},
    {"Turkish",
     "AK ARS AY BAL BAY CAN DEM DOG ERD GUL KAR KAY KOC OZ SAH TUR YAL YIL YUC",
     "- - A E",
     "AN IR TURK OGLU KAYA DAG EL SOY CI",
     "MEHMET AYSE AHMET FATMA MUSTAFA EMINE ALI HATICE HASAN",
     "TU TU CY GE",
     1},
    {"Arabic",
     "ABD AL AZ BAK FAR HAD HAM HAS JAB KAR KHAL MAN MUS NAS QAS RAH SAL SAB TAH YAS ZAH",
     "- - A",
     "AN I IR AWI OUR ID AR EH OUB ANI",
     "MUHAMMAD FATIMA AHMAD AMINA YUSUF KHADIJA IBRAHIM MARYAM OMAR ZAINAB",
     "EG SY LE IQ SA JO MO AL TN KU",
     1},
    {"Japanese",
     "A HA I KA KI KO MA MI MO NA NI O SA SU TA TO U WA YA YO",
     "KA MA TA SHI MO NO RA YA ZA GA HA KU MU",
     "DA TA MOTO MURA KAWA NO YAMA SAKI HARA GUCHI SHITA ZAKI",
     "HIROSHI YOSHIKO TARO HANAKO KENJI FUMIKO ICHIRO SACHIKO MINORU",
     "JA JA BR PE",
     1},
    {"Chinese and Korean",
     "CHANG CHEN CHO HAN HO HUANG JUNG KANG KIM KWAN LAM LEE LI LIM LIU PARK SONG TAN TSAI "
     "WONG WU YANG YI ZHAO",
     "-",
     "-",
     "WEI MEI JIAN LING MING HUA CHUN YONG LAN",
     "CI KO HK TW SG ML TH",
     0},
    {"Indian",
     "AGAR BAN BHAT CHAT DAS DES GAN GUP IYER JOS KAP KRISH MEH NAR PAT RAM RAO SEN SHAR SIN "
     "SRI VAR",
     "- - A",
     "WAL ERJEE TA HI EL AN AYAN AMURTHY ANI MA GH",
     "RAJ SITA ARJUN LAKSHMI VIJAY PARVATI SURESH KAMALA RAVI",
     "IN IN PA SL BG KE FJ",
     1},
    {"West, East and Southern African",
     "ABA ADE AKIN BAN CHI DLA EKW KAM KIP KOF MBA MWA NDI NKO OBI OKO OLU ODU SEK TEM UMA ZUL",
     "A E O I BA LA NDE WU",
     "ANI EMI ORO U WE NDA LE SI ONGO KA YE CHE",
     "KWAME AMA ADE NGOZI KOFI ABENA CHINEDU FOLA JOMO WANJIRU SIPHO",
     "NG GH KE ZA ZM TA UD SE CM",
     1},
    {"Irish",  // without Mac, Mc or O'
     "BRENN DON DOUG FLAN GAL KEL MUR QUIN SULL CAS DEL HAN KEEN NOL ROU",
     "-",
     "AN EY IGAN AGH ELL IVAN EARY OHUE ANE",
     "PATRICK BRIDGET MICHAEL MARY JAMES CATHERINE SEAMUS NORA EILEEN",
     "BN ID ID CN AS",
     0},
};

// Keeps the order and the duplicates of the words, since duplicates carry the weights. Empty text
// gives an empty vector, while "-" gives a vector of one empty string.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  // The braces matter: with parentheses this line would declare a function instead of a stream.
  std::istringstream in{std::string(text)};
  // Extraction skips runs of blanks, so an empty word can come only from "-". The test is for the
  // whole word, which leaves the hyphen of JEAN-BAPTISTE alone.
  std::string w;
  while (in >> w) words.push_back(w == "-" ? std::string() : w);
  return words;
}

}  // namespace

std::vector<Flavour> MakeFlavours() {
  std::vector<Flavour> flavours;
  for (const FlavourText& t : kFlavourTexts) {
    Flavour f;
    // This stays a view, but of a string literal, which lives as long as the program, so it
    // outlasts this function and the flavour can be copied freely.
    f.language = t.language;
    f.onsets = Words(t.onsets);
    f.middles = Words(t.middles);
    f.endings = Words(t.endings);
    f.given = Words(t.given);
    f.countries = Words(t.countries);
    f.max_middles = t.max_middles;
    f.prefix_percent = t.prefix_percent;
    // The prefixes must not go through Words: it would drop the trailing blank and split "VAN DER
    // " in two.
    f.prefix = t.prefix;
    f.second_prefix = t.second_prefix;
    flavours.push_back(std::move(f));
  }
  return flavours;
}

// Searches from the front and returns the first match; the cost grows with the list, which is
// short.
int FlavourOf(const std::vector<Flavour>& flavours, std::string_view language) {
  for (std::size_t i = 0; i < flavours.size(); ++i) {
    if (flavours[i].language == language) return static_cast<int>(i);
  }
  // A logic_error, since asking for an absent language breaks the function's precondition. The
  // view is copied into a string because the two cannot be joined with +.
  throw std::logic_error("no flavour " + std::string(language));
}

}  // namespace demo
