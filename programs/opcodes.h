// The opcodes of the word code: word 0 of every record (1..717). The compile
// handlers write them and the interpreter registers its executors under them,
// so this table is the one contract between the two; the tests check the wire
// format by number.
//
// One name per opcode that the code writes, registers or compares, in the
// order of the numbers. The comment gives the statement whose record it is (t
// the target, a, b, k, m, s the sources, c a literal, n a number as written)
// or what the record does. The date and time fields of S0:=TIME have the
// opcode OP_ZEIT_START + their code (303..311), and the families of the
// interpreter's dispatch table are ranges that hold unnamed opcodes as well.
#pragma once
#include <cstdint>

constexpr uint16_t OP_I_WARTE_0                         =   1;  // I{n}.0: waits until input n is 0
constexpr uint16_t OP_I_WARTE_1                         =   2;  // I{n}.1: waits until input n is 1
constexpr uint16_t OP_O_WARTE_1                         =   3;  // O{n}.1: waits until output n is 1
constexpr uint16_t OP_O_WARTE_0                         =   4;  // O{n}.0: waits until output n is 0
constexpr uint16_t OP_M_WARTE_0                         =   5;  // M{n}.0: waits until marker n is 0
constexpr uint16_t OP_M_WARTE_1                         =   6;  // M{n}.1: waits until marker n is 1
constexpr uint16_t OP_O_SETZEN                          =   7;  // O{n}:=1
constexpr uint16_t OP_O_LOESCHEN                        =   8;  // O{n}:=0
constexpr uint16_t OP_M_SETZEN                          =   9;  // M{n}:=1
constexpr uint16_t OP_M_LOESCHEN                        =  10;  // M{n}:=0
constexpr uint16_t OP_SPRUNG                            =  11;  // JMP label
constexpr uint16_t OP_SPRUNGMARKE                       =  12;  // $name, a label
constexpr uint16_t OP_ENDE                              =  13;  // END
constexpr uint16_t OP_SUB                               =  14;  // SUB name
constexpr uint16_t OP_RUN                               =  15;  // RUN name
constexpr uint16_t OP_SLEEP                             =  16;  // SLEEP name
constexpr uint16_t OP_CANCEL                            =  17;  // CANCEL name
constexpr uint16_t OP_STORE_SPEICHERN                   =  18;  // STORE name
constexpr uint16_t OP_R_LITERAL                         =  20;  // R{t}:=c
constexpr uint16_t OP_N_LITERAL                         =  21;  // N{t}:=c
constexpr uint16_t OP_R_AUS_R                           =  22;  // R{t}:=R{a}
constexpr uint16_t OP_N_AUS_N                           =  23;  // N{t}:=N{a}
constexpr uint16_t OP_R_AUS_N                           =  24;  // R{t}:=N{s}
constexpr uint16_t OP_N_AUS_R                           =  25;  // N{t}:=R{s}
constexpr uint16_t OP_R_PLUS_LITERAL                    =  26;  // R{t}:=R{a}+c
constexpr uint16_t OP_R_MINUS_LITERAL                   =  27;  // R{t}:=R{a}-c
constexpr uint16_t OP_R_MAL_LITERAL                     =  28;  // R{t}:=R{a}*c
constexpr uint16_t OP_R_DURCH_LITERAL                   =  29;  // R{t}:=R{a}/c
constexpr uint16_t OP_R_PLUS_R                          =  30;  // R{t}:=R{a}+R{b}
constexpr uint16_t OP_R_MINUS_R                         =  31;  // R{t}:=R{a}-R{b}
constexpr uint16_t OP_R_MAL_R                           =  32;  // R{t}:=R{a}*R{b}
constexpr uint16_t OP_R_DURCH_R                         =  33;  // R{t}:=R{a}/R{b}
constexpr uint16_t OP_N_PLUS_LITERAL                    =  34;  // N{t}:=N{a}+c
constexpr uint16_t OP_N_MINUS_LITERAL                   =  35;  // N{t}:=N{a}-c
constexpr uint16_t OP_N_MAL_LITERAL                     =  36;  // N{t}:=N{a}*c
constexpr uint16_t OP_N_DURCH_LITERAL                   =  37;  // N{t}:=N{a}/c
constexpr uint16_t OP_N_PLUS_N                          =  38;  // N{t}:=N{a}+N{b}
constexpr uint16_t OP_N_MINUS_N                         =  39;  // N{t}:=N{a}-N{b}
constexpr uint16_t OP_N_MAL_N                           =  40;  // N{t}:=N{a}*N{b}
constexpr uint16_t OP_N_DURCH_N                         =  41;  // N{t}:=N{a}/N{b}
constexpr uint16_t OP_R_GLEICH_LITERAL                  =  42;  // M{n}:=R{k}=c
constexpr uint16_t OP_R_UNGLEICH_LITERAL                =  43;  // M{n}:=R{k}<>c
constexpr uint16_t OP_R_GROESSER_LITERAL                =  44;  // M{n}:=R{k}>c
constexpr uint16_t OP_R_KLEINER_LITERAL                 =  45;  // M{n}:=R{k}<c
constexpr uint16_t OP_R_GLEICH_R                        =  46;  // M{n}:=R{k}=R{m}
constexpr uint16_t OP_R_UNGLEICH_R                      =  47;  // M{n}:=R{k}<>R{m}
constexpr uint16_t OP_R_GROESSER_R                      =  48;  // M{n}:=R{k}>R{m}
constexpr uint16_t OP_R_KLEINER_R                       =  49;  // M{n}:=R{k}<R{m}
constexpr uint16_t OP_N_GLEICH_LITERAL                  =  50;  // M{n}:=N{k}=c
constexpr uint16_t OP_N_UNGLEICH_LITERAL                =  51;  // M{n}:=N{k}<>c
constexpr uint16_t OP_N_GROESSER_LITERAL                =  52;  // M{n}:=N{k}>c
constexpr uint16_t OP_N_KLEINER_LITERAL                 =  53;  // M{n}:=N{k}<c
constexpr uint16_t OP_N_GLEICH_N                        =  54;  // M{n}:=N{k}=N{m}
constexpr uint16_t OP_N_UNGLEICH_N                      =  55;  // M{n}:=N{k}<>N{m}
constexpr uint16_t OP_N_GROESSER_N                      =  56;  // M{n}:=N{k}>N{m}
constexpr uint16_t OP_N_KLEINER_N                       =  57;  // M{n}:=N{k}<N{m}
constexpr uint16_t OP_R_GANZTEIL                        =  58;  // R{t}:=INT.R{s}
constexpr uint16_t OP_R_BRUCHTEIL                       =  59;  // R{t}:=FRAC.R{s}
constexpr uint16_t OP_R_WURZEL                          =  60;  // R{t}:=SQRT.R{s}
constexpr uint16_t OP_R_TANGENS_R                       =  61;  // R{t}:=TAN.R{s}
constexpr uint16_t OP_R_TANGENS_LITERAL                 =  62;  // R{t}:=TAN.c
constexpr uint16_t OP_R_SINUS_R                         =  63;  // R{t}:=SIN.R{s}
constexpr uint16_t OP_R_SINUS_LITERAL                   =  64;  // R{t}:=SIN.c
constexpr uint16_t OP_R_KOSINUS_R                       =  65;  // R{t}:=COS.R{s}
constexpr uint16_t OP_R_KOSINUS_LITERAL                 =  66;  // R{t}:=COS.c
constexpr uint16_t OP_R_ARKUS_TANGENS_R                 =  67;  // R{t}:=ATAN.R{s}
constexpr uint16_t OP_R_ARKUS_TANGENS_LITERAL           =  68;  // R{t}:=ATAN.c
constexpr uint16_t OP_R_ARKUS_SINUS_R                   =  69;  // R{t}:=ASIN.R{s}
constexpr uint16_t OP_R_ARKUS_SINUS_LITERAL             =  70;  // R{t}:=ASIN.c
constexpr uint16_t OP_R_ARKUS_KOSINUS_R                 =  71;  // R{t}:=ACOS.R{s}
constexpr uint16_t OP_R_ARKUS_KOSINUS_LITERAL           =  72;  // R{t}:=ACOS.c
constexpr uint16_t OP_N_BETRAG                          =  73;  // N{t}:=ABS.N{s}
constexpr uint16_t OP_R_BETRAG                          =  74;  // R{t}:=ABS.R{s}
constexpr uint16_t OP_R_IST_POSITION                    =  75;  // R{t}:=A{n} / AX, the actual position
constexpr uint16_t OP_T_WARTEN                          =  76;  // Tn / TN{k}: waits for the slot's countdown
constexpr uint16_t OP_T_KONSTANTE                       =  77;  // Tn: sets the countdown to n
constexpr uint16_t OP_T_REGISTER                        =  78;  // TN{k}: sets the countdown to N{k}
constexpr uint16_t OP_G21_EINGANG_0                     =  81;  // G21 I{n}.0 label
constexpr uint16_t OP_G21_EINGANG_1                     =  82;  // G21 I{n}.1 label
constexpr uint16_t OP_G21_AUSGANG_0                     =  83;  // G21 O{n}.0 label
constexpr uint16_t OP_G21_AUSGANG_1                     =  84;  // G21 O{n}.1 label
constexpr uint16_t OP_G21_MERKER_0                      =  85;  // G21 M{n}.0 label
constexpr uint16_t OP_G21_MERKER_1                      =  86;  // G21 M{n}.1 label
constexpr uint16_t OP_G22_EINGANG_0                     =  87;  // G22 I{n}.0 name
constexpr uint16_t OP_G22_EINGANG_1                     =  88;  // G22 I{n}.1 name
constexpr uint16_t OP_G22_AUSGANG_0                     =  89;  // G22 O{n}.0 name
constexpr uint16_t OP_G22_AUSGANG_1                     =  90;  // G22 O{n}.1 name
constexpr uint16_t OP_G22_MERKER_0                      =  91;  // G22 M{n}.0 name
constexpr uint16_t OP_G22_MERKER_1                      =  92;  // G22 M{n}.1 name
constexpr uint16_t OP_LD_I_0                            = 100;  // LD I{n}.0, the first chaining bit-logic record
constexpr uint16_t OP_LD_I_1                            = 101;  // LD I{n}.1
constexpr uint16_t OP_AND_I_0                           = 102;  // AND I{n}.0
constexpr uint16_t OP_AND_I_1                           = 103;  // AND I{n}.1
constexpr uint16_t OP_OR_I_0                            = 104;  // OR I{n}.0
constexpr uint16_t OP_OR_I_1                            = 105;  // OR I{n}.1
constexpr uint16_t OP_LD_O_0                            = 106;  // LD O{n}.0
constexpr uint16_t OP_LD_O_1                            = 107;  // LD O{n}.1
constexpr uint16_t OP_AND_O_0                           = 108;  // AND O{n}.0
constexpr uint16_t OP_AND_O_1                           = 109;  // AND O{n}.1
constexpr uint16_t OP_OR_O_0                            = 110;  // OR O{n}.0
constexpr uint16_t OP_OR_O_1                            = 111;  // OR O{n}.1
constexpr uint16_t OP_LD_M_0                            = 112;  // LD M{n}.0
constexpr uint16_t OP_LD_M_1                            = 113;  // LD M{n}.1
constexpr uint16_t OP_AND_M_0                           = 114;  // AND M{n}.0
constexpr uint16_t OP_AND_M_1                           = 115;  // AND M{n}.1
constexpr uint16_t OP_OR_M_0                            = 116;  // OR M{n}.0
constexpr uint16_t OP_OR_M_1                            = 117;  // OR M{n}.1
constexpr uint16_t OP_AND_LD                            = 118;  // AND-LD
constexpr uint16_t OP_OR_LD                             = 119;  // OR-LD
constexpr uint16_t OP_OUT_O                             = 120;  // OUT O{n}, the first accumulator output
constexpr uint16_t OP_OUT_M                             = 121;  // OUT M{n}
constexpr uint16_t OP_NOT_O                             = 122;  // NOT O{n}
constexpr uint16_t OP_NOT_M                             = 123;  // NOT M{n}
constexpr uint16_t OP_SET_O                             = 124;  // SET O{n}
constexpr uint16_t OP_SET_M                             = 125;  // SET M{n}
constexpr uint16_t OP_RES_O                             = 126;  // RES O{n}
constexpr uint16_t OP_RES_M                             = 127;  // RES M{n}, the last accumulator output
constexpr uint16_t OP_AUSGAENGE_AUS_N                   = 130;  // output bit field := N
constexpr uint16_t OP_AUSGAENGE_AUS_R                   = 131;  // output bit field := R
constexpr uint16_t OP_AUSGAENGE_BCD_AUS_N               = 132;  // output bit field := N as BCD
constexpr uint16_t OP_AUSGAENGE_BCD_AUS_R               = 133;  // output bit field := R as BCD
constexpr uint16_t OP_MERKER_AUS_N                      = 134;  // marker bit field := N
constexpr uint16_t OP_MERKER_AUS_R                      = 135;  // marker bit field := R
constexpr uint16_t OP_N_AUS_EINGAENGEN                  = 136;  // N := input bit field
constexpr uint16_t OP_R_AUS_EINGAENGEN                  = 137;  // R := input bit field
constexpr uint16_t OP_N_AUS_MERKERN                     = 138;  // N := marker bit field
constexpr uint16_t OP_R_AUS_MERKERN                     = 139;  // R := marker bit field
constexpr uint16_t OP_A_FAHRE_POSITION_KONST            = 150;  // A{n}:=value
constexpr uint16_t OP_A_FAHRE_POSITION_R                = 151;  // A{n}:=R{k}
constexpr uint16_t OP_A_WARTE_IN_POSITION               = 152;  // waits for the move of A{n}
constexpr uint16_t OP_G29_KONST                         = 154;  // G29.A{n}.value
constexpr uint16_t OP_G29_R                             = 155;  // G29.A{n}.R{k}
constexpr uint16_t OP_G25_ANFORDERN                     = 157;  // G25.A{n}: requests homing
constexpr uint16_t OP_G25_WARTE_BEGONNEN                = 158;  // G25.A{n}: waits until homing has begun
constexpr uint16_t OP_G25_WARTE_FERTIG                  = 159;  // G25.A{n}: waits until homing has ended
constexpr uint16_t OP_G123Q_ACHSE                       = 160;  // G123Q.A{n} bit.value
constexpr uint16_t OP_G123Q_ALLE                        = 161;  // G123Q.A0 bit.value (no executor)
constexpr uint16_t OP_FA_KONST                          = 163;  // FA{n}:=value
constexpr uint16_t OP_FA_R                              = 164;  // FA{n}:=R{k}
constexpr uint16_t OP_R_ACHS_PARAMETER                  = 165;  // R{t}:=RA{n}.{k} / RAX.{k}
constexpr uint16_t OP_G100_R                            = 166;  // G100.A{n}.R{k}
constexpr uint16_t OP_G100_KONST                        = 167;  // G100.A{n}.value
constexpr uint16_t OP_G90_ALLE                          = 168;  // G90.A0
constexpr uint16_t OP_G90_ACHSE                         = 169;  // G90.A{n}
constexpr uint16_t OP_G91_ALLE                          = 170;  // G91.A0
constexpr uint16_t OP_G91_ACHSE                         = 171;  // G91.A{n}
constexpr uint16_t OP_G123_ALLE                         = 172;  // G123.A0 bit.value
constexpr uint16_t OP_G123_ACHSE                        = 173;  // G123.A{n} bit.value
constexpr uint16_t OP_G142_ALLE                         = 174;  // G142.A0
constexpr uint16_t OP_G142_ACHSE                        = 175;  // G142.A{n}
constexpr uint16_t OP_G143_ALLE                         = 176;  // G143.A0
constexpr uint16_t OP_G143_ACHSE                        = 177;  // G143.A{n}
constexpr uint16_t OP_G21_SYSTEMMERKER_0                = 178;  // G21 SM{n}.0 label
constexpr uint16_t OP_G21_SYSTEMMERKER_1                = 179;  // G21 SM{n}.1 label
constexpr uint16_t OP_G22_SYSTEMMERKER_0                = 180;  // G22 SM{n}.0 name
constexpr uint16_t OP_G22_SYSTEMMERKER_1                = 181;  // G22 SM{n}.1 name
constexpr uint16_t OP_LD_SM_0                           = 182;  // LD SM{n}.0
constexpr uint16_t OP_LD_SM_1                           = 183;  // LD SM{n}.1
constexpr uint16_t OP_AND_SM_0                          = 184;  // AND SM{n}.0
constexpr uint16_t OP_AND_SM_1                          = 185;  // AND SM{n}.1
constexpr uint16_t OP_OR_SM_0                           = 186;  // OR SM{n}.0
constexpr uint16_t OP_OR_SM_1                           = 187;  // OR SM{n}.1
constexpr uint16_t OP_G401_WATCHDOG_AUS                 = 188;  // G401.1
constexpr uint16_t OP_G421_SPRUNG_ZEIT_KONST            = 189;  // G421.1.t label
constexpr uint16_t OP_G421_SPRUNG_ZEIT_N                = 190;  // G421.1.N{k} label
constexpr uint16_t OP_G422_UNTERPROGRAMM_ZEIT_KONST     = 191;  // G422.1.t name
constexpr uint16_t OP_G422_UNTERPROGRAMM_ZEIT_N         = 192;  // G422.1.N{k} name
constexpr uint16_t OP_G423_UNTERPROGRAMM_ZEIT_KONST     = 193;  // G423.1.t name
constexpr uint16_t OP_G423_UNTERPROGRAMM_ZEIT_N         = 194;  // G423.1.N{k} name
constexpr uint16_t OP_START_MASCHINE                    = 195;  // START
constexpr uint16_t OP_STOP_MASCHINE                     = 196;  // STOP
constexpr uint16_t OP_BREAK_MASCHINE                    = 197;  // BREAK
constexpr uint16_t OP_DEC                               = 198;  // DEC.N{k} label
constexpr uint16_t OP_INC_LITERAL                       = 199;  // INC.N{k}.c label
constexpr uint16_t OP_INC_REGISTER                      = 200;  // INC.N{k}.N{m} label
constexpr uint16_t OP_CASE_JMP                          = 201;  // CASE.JMP.
constexpr uint16_t OP_CASE_SUB                          = 202;  // CASE.SUB.
constexpr uint16_t OP_CASE_RUN                          = 203;  // CASE.RUN.
constexpr uint16_t OP_CASE_SLEEP                        = 204;  // CASE.SLEEP.
constexpr uint16_t OP_CASE_CANCEL                       = 205;  // CASE.CANCEL.
constexpr uint16_t OP_G210_ALLE                         = 206;  // G210.A0
constexpr uint16_t OP_G210_ACHSE                        = 207;  // G210.A{n}
constexpr uint16_t OP_G213_ALLE                         = 208;  // G213.A0
constexpr uint16_t OP_G213_ACHSE                        = 209;  // G213.A{n}
constexpr uint16_t OP_G211_ALLE                         = 210;  // G211.A0.{s} label
constexpr uint16_t OP_G211_ACHSE                        = 211;  // G211.A{n}.{s} label
constexpr uint16_t OP_G212_ALLE                         = 212;  // G212.A0.{s} name
constexpr uint16_t OP_G212_ACHSE                        = 213;  // G212.A{n}.{s} name
constexpr uint16_t OP_G221_R                            = 214;  // G221.{s}.A{n}.R{k} label
constexpr uint16_t OP_G221_KONST                        = 215;  // G221.{s}.A{n}.value label
constexpr uint16_t OP_G222_R                            = 216;  // G222.{s}.A{n}.R{k} name
constexpr uint16_t OP_G222_KONST                        = 217;  // G222.{s}.A{n}.value name
constexpr uint16_t OP_G230_R                            = 218;  // G230.{s}.A{n}.R{k}
constexpr uint16_t OP_G230_KONST                        = 219;  // G230.{s}.A{n}.value
constexpr uint16_t OP_G101_KONST                        = 224;  // G101.A{n}.v
constexpr uint16_t OP_G101_N                            = 225;  // G101.A{n}.N{k}
constexpr uint16_t OP_N_IST_POSITION_INKREMENTE         = 226;  // N{t}:=A{n}
constexpr uint16_t OP_N_SYSTEM_REGISTER                 = 227;  // N{t}:=SN{n}
constexpr uint16_t OP_G500_KANAL_OEFFNEN                = 230;  // G500.: opens the serial channel
constexpr uint16_t OP_G500_KANAL_WAEHLEN                = 231;  // G500.: selects the serial channel
constexpr uint16_t OP_G510_TEXT_SENDEN                  = 235;  // G510.: sends a text
constexpr uint16_t OP_SER_WARTE_SENDEPUFFER_LEER        = 236;  // behind every send: waits for the transmit queue
constexpr uint16_t OP_G512_ZEICHEN_SENDEN_N             = 237;  // G512.N{k}
constexpr uint16_t OP_G512_ZEICHEN_SENDEN_KONST         = 238;  // G512.c
constexpr uint16_t OP_SER_N_SENDEN                      = 239;  // G520./G521.N{k}[.w]
constexpr uint16_t OP_SER_R_SENDEN                      = 240;  // G520./G521.R{k}[.w.d]
constexpr uint16_t OP_SER_MERKER_SENDEN                 = 241;  // G520./G521.M{n}
constexpr uint16_t OP_SER_AUSGANG_SENDEN                = 242;  // G520./G521.O{n}
constexpr uint16_t OP_SER_TEXT_SENDEN                   = 243;  // G520./G521.S0
constexpr uint16_t OP_SER_STRING_SENDEN                 = 244;  // G520./G521.S{k}
constexpr uint16_t OP_G515_PROGRAMMZEILE_SENDEN         = 245;  // G515.{v}.{name}
constexpr uint16_t OP_G531_EMPFANG_EINRICHTEN           = 246;  // G531. to G535.: arms the reception
constexpr uint16_t OP_G531_EMPFANG_LESEN                = 247;  // G531.: reads the reception
constexpr uint16_t OP_SER_EMPFANG_N                     = 248;  // N{t}:=COPY.{p}.{q} label
constexpr uint16_t OP_SER_EMPFANG_R                     = 249;  // R{t}:=COPY.{p}.{q} label
constexpr uint16_t OP_SER_EMPFANG_STATUS                = 250;  // N{t}:=CHN
constexpr uint16_t OP_SER_EMPFANG_STRING                = 251;  // S0:=CHN
constexpr uint16_t OP_STRING_KOPIE                      = 252;  // S{k}:=S{j}
constexpr uint16_t OP_N_POS                             = 253;  // N{t}:=POS.{p}.{q}
constexpr uint16_t OP_N_GET                             = 254;  // N{t}:=GET.{p}.{q}
constexpr uint16_t OP_A_GRUPPE_R                        = 270;  // A{n}:=R{k} in a group of moves
constexpr uint16_t OP_A_GRUPPE_KONST                    = 271;  // A{n}:=value in a group of moves
constexpr uint16_t OP_A_GRUPPE_STARTEN                  = 272;  // starts one move of a group
constexpr uint16_t OP_G01_BLOCK_KOPF_1                  = 274;  // G01: the first header record of a block
constexpr uint16_t OP_G01_BLOCK_KOPF_2                  = 275;  // G01: the second header record of a block
constexpr uint16_t OP_G01_ZEILE                         = 276;  // G01: one line of a block
constexpr uint16_t OP_G01_BLOCK_ENDE                    = 277;  // G01: the end of a block
constexpr uint16_t OP_G170_TEXT_ZEICHEN                 = 278;  // G170. with a name
constexpr uint16_t OP_CASE_STORE                        = 279;  // CASE.STORE.
constexpr uint16_t OP_FB_R                              = 281;  // FB[.{n}]:=R{k}
constexpr uint16_t OP_FB_KONST                          = 282;  // FB[.{n}]:=value
constexpr uint16_t OP_G100B_R                           = 283;  // G100.B.R{k} (no executor)
constexpr uint16_t OP_G100B_KONST                       = 284;  // G100.B.value (no executor)
constexpr uint16_t OP_ZEILEN_ANZEIGE_AUS                = 287;  // G11.0
constexpr uint16_t OP_ZEILEN_ANZEIGE_EIN                = 288;  // G11.{other}
constexpr uint16_t OP_STORESTART                        = 289;  // STORESTART
constexpr uint16_t OP_STOREEND                          = 290;  // STOREEND
constexpr uint16_t OP_SET_M_BEREICH                     = 291;  // SET M{a}.M{b}
constexpr uint16_t OP_RES_M_BEREICH                     = 292;  // RES M{a}.M{b}
constexpr uint16_t OP_SET_O_BEREICH                     = 293;  // SET O{a}.O{b}
constexpr uint16_t OP_RES_O_BEREICH                     = 294;  // RES O{a}.O{b}
constexpr uint16_t OP_N_GETM_0                          = 295;  // N{t}:=GETM.{a}.{b}.0
constexpr uint16_t OP_N_GETM_1                          = 296;  // N{t}:=GETM.{a}.{b}.1
constexpr uint16_t OP_TC_SDO_SCHREIBEN_N                = 297;  // TC{k}.{name}:=N{s}
constexpr uint16_t OP_TC_SDO_SCHREIBEN_R                = 298;  // TC{k}.{name}:=R{s}
constexpr uint16_t OP_TC_WARTE_SCHREIBEN_N              = 299;  // TC: waits for the write of an integer
constexpr uint16_t OP_TC_WARTE_SCHREIBEN_R              = 300;  // TC: waits for the write of an R value
constexpr uint16_t OP_ZEIT_START                        = 302;  // S0:=TIME; field k (1..9) then has 302 + k
constexpr uint16_t OP_G171_ZEICHEN_SCHREIBEN            = 312;  // G171. with a name
constexpr uint16_t OP_N_PROGRAMM_STATUS_NAME            = 313;  // N{t}:=PROGSTAT.{name}
constexpr uint16_t OP_G172_ZEILE_LESEN                  = 314;  // G172. with a name
constexpr uint16_t OP_G173_ZEILE_SCHREIBEN              = 315;  // G173. with a name
constexpr uint16_t OP_G160_KONST                        = 316;  // G160. with a literal
constexpr uint16_t OP_G160_N                            = 317;  // G160. with N{k}
constexpr uint16_t OP_G161_KONST                        = 318;  // G161. with a literal
constexpr uint16_t OP_G161_N                            = 319;  // G161. with N{k}
constexpr uint16_t OP_G162_KONST                        = 320;  // G162. with a literal
constexpr uint16_t OP_G162_N                            = 321;  // G162. with N{k}
constexpr uint16_t OP_SER_BIT_AUS_STRING                = 322;  // G531.M{n} label: a marker from the reception
constexpr uint16_t OP_SER_BIT_AUS_STRING2               = 323;  // G531.O{n} label: an output from the reception
constexpr uint16_t OP_R_SYSTEM_REGISTER                 = 324;  // R{t}:=SR{n}
constexpr uint16_t OP_S_FILE_ZEILE                      = 325;  // S{k}:=FILE.USB.READLINE.{p} label
constexpr uint16_t OP_G26_KONST                         = 327;  // G26.A{n}[.value]
constexpr uint16_t OP_G26_R                             = 328;  // G26.A{n}.R{k}
constexpr uint16_t OP_G26_WARTE_BEGONNEN                = 329;  // G26.A{n}: waits until it has begun
constexpr uint16_t OP_G26_WARTE_FERTIG                  = 330;  // G26.A{n}: waits until it has ended
constexpr uint16_t OP_UNBENANNT_331                     = 331;  // no statement or executor; refused in special programs
constexpr uint16_t OP_RA_R                              = 334;  // RA{n}.{p}:=R{k}
constexpr uint16_t OP_RA_KONST                          = 335;  // RA{n}.{p}:=value
constexpr uint16_t OP_IPOEND                            = 336;  // IPOEND.N{a}.N{b} (no executor)
constexpr uint16_t OP_G110_R                            = 337;  // G110.A{n}.R{k}
constexpr uint16_t OP_G110_KONST                        = 338;  // G110.A{n}.value
constexpr uint16_t OP_G111_R                            = 339;  // G111.A{n}.R{k}
constexpr uint16_t OP_G111_KONST                        = 340;  // G111.A{n}.value
constexpr uint16_t OP_G231_R                            = 344;  // G231.A{n}.R{k}
constexpr uint16_t OP_G231_KONST                        = 345;  // G231.A{n}.value
constexpr uint16_t OP_STOP_MASKE                        = 346;  // STOP.A{n} STOP.A{m} ...: the axis mask
constexpr uint16_t OP_STOP_MASKE_EIN_AUS                = 347;  // the axis mask stop of the party ON/OFF
constexpr uint16_t OP_OFF_MASKE                         = 348;  // OFF.A{n} OFF.A{m} ...: the axis mask
constexpr uint16_t OP_SER_EMPFANG_STRING_N              = 349;  // S0:=CHN.{n}
constexpr uint16_t OP_N_SSI                             = 350;  // N{t}:=SSI{n}
constexpr uint16_t OP_PEA_ANFORDERN                     = 351;  // PEA{n}: requests the measured position
constexpr uint16_t OP_N_MESSPOSITION                    = 352;  // N{t}:=PEA{n}
constexpr uint16_t OP_R_MESSPOSITION                    = 353;  // R{t}:=PEA{n}
constexpr uint16_t OP_G101_WARTE                        = 354;  // G101.: waits for a kinoTAR S2 axis
constexpr uint16_t OP_G701_NMT_START                    = 355;  // G701.v: NMT start
constexpr uint16_t OP_G702_NMT_STOP                     = 356;  // G702.v: NMT stop
constexpr uint16_t OP_G703_NMT_RESET_KNOTEN             = 357;  // G703.v: NMT reset node
constexpr uint16_t OP_G704_NMT_PRE_OPERATIONAL          = 358;  // G704.v: NMT pre-operational
constexpr uint16_t OP_G705_NMT_RESET_KOMMUNIKATION      = 359;  // G705.v: NMT reset communication
constexpr uint16_t OP_G730_SDO_STARTEN                  = 360;  // G730.: posts the SDO read
constexpr uint16_t OP_G730_SDO_WARTEN                   = 361;  // G730.: waits for the SDO transfer
constexpr uint16_t OP_G731_SDO_STARTEN                  = 362;  // G731.: posts the SDO write
constexpr uint16_t OP_G731_SDO_WARTEN                   = 363;  // G731.: waits for the SDO transfer
constexpr uint16_t OP_G741_DATEN_IN_STRING1             = 364;  // G741.: received data into the own string
constexpr uint16_t OP_G742_DATEN_IN_STRING2             = 365;  // G742.: received data into the own string
constexpr uint16_t OP_G743_DATEN_IN_STRING3             = 366;  // G743.: received data into the own string
constexpr uint16_t OP_G744_DATEN_IN_STRING4             = 367;  // G744.: received data into the own string
constexpr uint16_t OP_G751_RX_PDO1_SENDEN               = 368;  // G751.: sends receive PDO 1
constexpr uint16_t OP_G752_RX_PDO2_SENDEN               = 369;  // G752.: sends receive PDO 2
constexpr uint16_t OP_G753_RX_PDO3_SENDEN               = 370;  // G753.: sends receive PDO 3
constexpr uint16_t OP_G754_RX_PDO4_SENDEN               = 371;  // G754.: sends receive PDO 4
constexpr uint16_t OP_PUT_N                             = 372;  // PUT.{p}.{q}.N{s}
constexpr uint16_t OP_PUTI_N                            = 373;  // PUTI.{p}.{q}.N{s}
constexpr uint16_t OP_G721_SPRINGE_WENN_EMPFANGEN       = 374;  // G721.: jumps when a message has arrived
constexpr uint16_t OP_G722_UNTERPROGRAMM_WENN_EMPFANGEN = 375;  // G722.: calls when a message has arrived
constexpr uint16_t OP_N_GETI                            = 376;  // N{t}:=GETI.{p}.{q}
constexpr uint16_t OP_N_PROGRAMM_STATUS_NUMMER          = 377;  // N{t}:=PROGSTAT.N{s}[.{d}]
constexpr uint16_t OP_N_PROGRAMM_STATUS_STRING          = 378;  // N{t}:=PROGSTAT.S{n}
constexpr uint16_t OP_N_PROGRAMM_STATUS_EIGENER_STRING  = 379;  // N{t}:=PROGSTAT.S0
constexpr uint16_t OP_SUB_NAME_NUMMER                   = 380;  // SUB.N{k}[.m][.type]
constexpr uint16_t OP_SUB_NAME_STRING                   = 381;  // SUB.S{k}[.type]
constexpr uint16_t OP_SUB_NAME_TEXT                     = 382;  // SUB.S0[.type]
constexpr uint16_t OP_G711_NODE_GUARD_SENDEN            = 385;  // G711.: sends node guarding
constexpr uint16_t OP_G711_NODE_GUARD_WARTEN            = 386;  // G711.: waits for the node-guarding answer
constexpr uint16_t OP_R_FB                              = 387;  // R{t}:=FB (no executor)
constexpr uint16_t OP_STORE_NAME_TEXT                   = 388;  // STORE.S0[.type]
constexpr uint16_t OP_STORE_NAME_STRING                 = 389;  // STORE.S{k}[.type]
constexpr uint16_t OP_STORE_NAME_NUMMER                 = 390;  // STORE.N{k}[.m][.type]
constexpr uint16_t OP_S0_LITERAL                        = 391;  // S0:="..."
constexpr uint16_t OP_S_LITERAL                         = 392;  // S{k}:="..." (k from 1)
constexpr uint16_t OP_TEILTEXT                          = 393;  // S{k}:=COPY.{p}.{q}
constexpr uint16_t OP_STRING_LAENGE                     = 394;  // N{t}:=LENGTH.S{n}
constexpr uint16_t OP_N_TEXT                            = 395;  // S{k}:=N{s}[.{w}]
constexpr uint16_t OP_R_TEXT                            = 396;  // S{k}:=R{s}[.{w}.{d}]
constexpr uint16_t OP_R_PLUS_S                          = 397;  // S{k}:=R{s}+S{j}
constexpr uint16_t OP_N_PLUS_S                          = 398;  // S{k}:=N{s}+S{j}
constexpr uint16_t OP_S_PLUS_R                          = 399;  // S{k}:=S{j}+R{s}[.{w}.{d}]
constexpr uint16_t OP_S_PLUS_N                          = 400;  // S{k}:=S{j}+N{s}[.{w}]
constexpr uint16_t OP_S_PLUS_S                          = 401;  // S{k}:=S{j}+S{i}
constexpr uint16_t OP_M_AUS_O                           = 402;  // M{n}:=O{m}
constexpr uint16_t OP_M_AUS_M                           = 403;  // M{n}:=M{m}
constexpr uint16_t OP_M_AUS_I                           = 404;  // M{n}:=I{m}
constexpr uint16_t OP_O_AUS_O                           = 405;  // O{n}:=O{m}
constexpr uint16_t OP_O_AUS_M                           = 406;  // O{n}:=M{m}
constexpr uint16_t OP_O_AUS_I                           = 407;  // O{n}:=I{m}
constexpr uint16_t OP_XOR_LD                            = 408;  // XOR-LD
constexpr uint16_t OP_XOR_I_1                           = 409;  // XOR I{n}.1
constexpr uint16_t OP_XOR_I_0                           = 410;  // XOR I{n}.0
constexpr uint16_t OP_XOR_O_1                           = 411;  // XOR O{n}.1
constexpr uint16_t OP_XOR_O_0                           = 412;  // XOR O{n}.0
constexpr uint16_t OP_XOR_M_1                           = 413;  // XOR M{n}.1
constexpr uint16_t OP_XOR_M_0                           = 414;  // XOR M{n}.0
constexpr uint16_t OP_XOR_SM_1                          = 415;  // XOR SM{n}.1
constexpr uint16_t OP_XOR_SM_0                          = 416;  // XOR SM{n}.0
constexpr uint16_t OP_PARAMETER_AUS_N                   = 417;  // PARAMETER.LT./S2.A{n}.{name}:=N{k}
constexpr uint16_t OP_PARAMETER_AUS_R                   = 418;  // PARAMETER.LT.A{n}.{name}:=R{k}
constexpr uint16_t OP_PARAMETER_AUS_KONST               = 419;  // PARAMETER.LT./S2.A{n}.{name}:=value
constexpr uint16_t OP_PARAMETER_WARTE                   = 420;  // PARAMETER.: waits for the drive
constexpr uint16_t OP_PARAMETER_LESEN                   = 421;  // requests a drive parameter (N/R:=PARAMETER.)
constexpr uint16_t OP_N_PARAMETER                       = 422;  // N{t}:=PARAMETER.LT./S2.A{n}.{name}
constexpr uint16_t OP_R_PARAMETER                       = 423;  // R{t}:=PARAMETER.LT./S2.A{n}.{name}
constexpr uint16_t OP_N_UND_LITERAL                     = 424;  // N{t}:=N{a}&c
constexpr uint16_t OP_N_UND_N                           = 425;  // N{t}:=N{a}&N{b}
constexpr uint16_t OP_N_ODER_LITERAL                    = 426;  // N{t}:=N{a}|c
constexpr uint16_t OP_N_ODER_N                          = 427;  // N{t}:=N{a}|N{b}
constexpr uint16_t OP_N_XOR_LITERAL                     = 428;  // N{t}:=N{a}^c
constexpr uint16_t OP_N_XOR_N                           = 429;  // N{t}:=N{a}^N{b}
constexpr uint16_t OP_R_GESCHWINDIGKEIT                 = 430;  // R{t}:=FA{n}
constexpr uint16_t OP_R_FBA                             = 431;  // R{t}:=FBA{n} (no executor)
constexpr uint16_t OP_N_ZEILE                           = 432;  // N{t}:=LINE
constexpr uint16_t OP_N_ZEILE_AUS_STRING                = 433;  // N{t}:=LINE.S{n}
constexpr uint16_t OP_N_ZEILE_AUS_NAME                  = 434;  // N{t}:=LINE.{name}
constexpr uint16_t OP_SPRUNG_ZEILE                      = 435;  // JMP-LINE.N{k}
constexpr uint16_t OP_SPRUNG_ZEILE_IPO                  = 436;  // JMP-LINE-IPO.N{k}, first record (no executor)
constexpr uint16_t OP_SPRUNG_ZEILE_IPO_2                = 437;  // JMP-LINE-IPO.N{k}, second record (no executor)
constexpr uint16_t OP_SPRUNG_ZEILE_IPO_3                = 438;  // JMP-LINE-IPO.N{k}, third record (no executor)
constexpr uint16_t OP_G29_RR                            = 439;  // G29.A{n}.R{k}.R{m}
constexpr uint16_t OP_G29_KONST_KONST                   = 440;  // G29 with two literals (no statement)
constexpr uint16_t OP_N_ANALOG_EINGANG                  = 441;  // N{t}:=AD{n}
constexpr uint16_t OP_R_ANALOG_EINGANG                  = 442;  // R{t}:=AD{n}
constexpr uint16_t OP_DA_AUS_N                          = 443;  // DA{n}:=N{k}
constexpr uint16_t OP_DA_AUS_R                          = 444;  // DA{n}:=R{k}
constexpr uint16_t OP_WARTE_N_LITERAL                   = 445;  // N{t}.c: waits until N{t} = c
constexpr uint16_t OP_WARTE_N_REGISTER                  = 446;  // N{t}.N{s}: waits until N{t} = N{s}
constexpr uint16_t OP_SSI_1_R                           = 447;  // SSI{n}.1.R{k}
constexpr uint16_t OP_SSI_0_R                           = 448;  // SSI{n}.0.R{k}
constexpr uint16_t OP_SSI_1_N                           = 449;  // SSI{n}.1.N{k}
constexpr uint16_t OP_SSI_0_N                           = 450;  // SSI{n}.0.N{k}
constexpr uint16_t OP_START_FORTSETZEN                  = 451;  // START.A{n}: resumes the axis
constexpr uint16_t OP_ON_FORTSETZEN                     = 452;  // ON.A{n}: resumes the axis
constexpr uint16_t OP_STOP_ACHSE                        = 453;  // STOP.A{n}
constexpr uint16_t OP_STOP_ACHSE_EIN_AUS                = 454;  // the axis stop of the party ON/OFF
constexpr uint16_t OP_ON_ANFORDERN                      = 455;  // ON.A{n}: requests the enable
constexpr uint16_t OP_OFF_ACHSE                         = 456;  // OFF.A{n}
constexpr uint16_t OP_START_WARTE                       = 459;  // START.A{n}: waits
constexpr uint16_t OP_ON_WARTE_FORTSETZEN               = 460;  // ON.A{n}: waits for the resume
constexpr uint16_t OP_STOP_WARTE                        = 461;  // STOP.A{n}: waits
constexpr uint16_t OP_OFF_WARTE                         = 462;  // OFF.A{n}: waits
constexpr uint16_t OP_ON_WARTE                          = 463;  // ON.A{n}: waits for the enable
constexpr uint16_t OP_ABORT_ANFORDERN                   = 464;  // ABORT.A{n}: requests
constexpr uint16_t OP_SM_WARTE_GESETZT                  = 465;  // SM{n}.1
constexpr uint16_t OP_SM_WARTE_GELOESCHT                = 466;  // SM{n}.0
constexpr uint16_t OP_XOR_STRING                        = 467;  // N{t}:=XOR.S{n}
constexpr uint16_t OP_PUT_KONST                         = 469;  // PUT.{p}.{q}.c
constexpr uint16_t OP_PUTI_KONST                        = 470;  // PUTI.{p}.{q}.c
constexpr uint16_t OP_PUT_R                             = 471;  // PUT.{p}.{q}.R{s}
constexpr uint16_t OP_PUTI_R                            = 472;  // PUTI.{p}.{q}.R{s}
constexpr uint16_t OP_N_TC_SDO_LESEN                    = 473;  // N{t}:=TC{k}.{name}: the read request
constexpr uint16_t OP_TC_WARTE_LESEN_N                  = 474;  // N{t}:=TC{k}.{name}: the wait
constexpr uint16_t OP_R_TC_SDO_LESEN                    = 475;  // R{t}:=TC{k}.{name}: the read request
constexpr uint16_t OP_TC_WARTE_LESEN_R                  = 476;  // R{t}:=TC{k}.{name}: the wait
constexpr uint16_t OP_TC_SDO_SCHREIBEN_KONST_N          = 477;  // TC{k}.{name}:=value (integer)
constexpr uint16_t OP_TC_SDO_SCHREIBEN_KONST_R          = 478;  // TC{k}.{name}:=value (real)
constexpr uint16_t OP_G140_ANFORDERN                    = 479;  // G140.A{n}: requests
constexpr uint16_t OP_G140_WARTE                        = 480;  // G140.A{n}: waits
constexpr uint16_t OP_G141_ANFORDERN                    = 481;  // G141.A{n}: requests
constexpr uint16_t OP_G141_WARTE                        = 482;  // G141.A{n}: waits
constexpr uint16_t OP_CNT_MODUS                         = 483;  // CNT{n}: sets the counting mode
constexpr uint16_t OP_N_CNT_WERT                        = 484;  // N{t}:=CNT{n}
constexpr uint16_t OP_CNT_VORWAHL_KONST                 = 485;  // CNT{n}:=c: presets the counter
constexpr uint16_t OP_CNT_VORWAHL_N                     = 486;  // CNT{n}:=N{k}: presets the counter
constexpr uint16_t OP_CNT_WARTE_GROESSER_KONST          = 487;  // CNT{n}.1.c: waits until the count > c
constexpr uint16_t OP_CNT_WARTE_GROESSER_N              = 488;  // CNT{n}.1.N{k}: waits until the count > N{k}
constexpr uint16_t OP_CNT_WARTE_KLEINER_KONST           = 489;  // CNT{n}.0.c: waits until the count < c
constexpr uint16_t OP_CNT_WARTE_KLEINER_N               = 490;  // CNT{n}.0.N{k}: waits until the count < N{k}
constexpr uint16_t OP_CNT_WARTE_FLAG                    = 491;  // CNT{n}: waits for its flag
constexpr uint16_t OP_G144_1                            = 499;  // G144.: first record (no executor)
constexpr uint16_t OP_G144_3                            = 500;  // G144.: third record (no executor)
constexpr uint16_t OP_G145_1                            = 501;  // G145.: first record (no executor)
constexpr uint16_t OP_G145_2                            = 502;  // G145.: second record (no executor)
constexpr uint16_t OP_G170_TEXT_ZEICHEN_STRING          = 503;  // G170. with a STRING
constexpr uint16_t OP_G171_ZEICHEN_SCHREIBEN_STRING     = 504;  // G171. with a STRING
constexpr uint16_t OP_G172_ZEILE_LESEN_STRING           = 505;  // G172. with a STRING
constexpr uint16_t OP_G173_ZEILE_SCHREIBEN_STRING       = 506;  // G173. with a STRING
constexpr uint16_t OP_M_AUS_SM                          = 507;  // M{n}:=SM{m}
constexpr uint16_t OP_N_LITERAL_MINUS_N                 = 508;  // N{t}:=c-N{s}
constexpr uint16_t OP_N_LITERAL_DURCH_N                 = 509;  // N{t}:=c/N{s}
constexpr uint16_t OP_R_LITERAL_MINUS_R                 = 510;  // R{t}:=c-R{s}
constexpr uint16_t OP_R_LITERAL_DURCH_R                 = 511;  // R{t}:=c/R{s}
constexpr uint16_t OP_G144_2                            = 512;  // G144.: second record (no executor)
constexpr uint16_t OP_RUN_NAME_EIGENER_STRING           = 515;  // RUN.S0[.type]
constexpr uint16_t OP_SLEEP_NAME_EIGENER_STRING         = 516;  // SLEEP.S0[.type]
constexpr uint16_t OP_CANCEL_NAME_EIGENER_STRING        = 517;  // CANCEL.S0[.type]
constexpr uint16_t OP_RUN_NAME_STRING                   = 518;  // RUN.S{k}[.type]
constexpr uint16_t OP_SLEEP_NAME_STRING                 = 519;  // SLEEP.S{k}[.type]
constexpr uint16_t OP_CANCEL_NAME_STRING                = 520;  // CANCEL.S{k}[.type]
constexpr uint16_t OP_SCREENPW_MELDEWORT_SETZEN8000     = 521;  // requests a console page
constexpr uint16_t OP_SCREEN_WARTE_AUF_BILD             = 522;  // waits until a console shows the page
constexpr uint16_t OP_N_BILDNUMMER                      = 523;  // N{t}:=SCREEN.{n}
constexpr uint16_t OP_STORE_WARTE_ENDE                  = 524;  // waits until the slot's STORE has ended
constexpr uint16_t OP_MESSAGE_MELDEWORT_SETZEN          = 525;  // sends a message request to a console
constexpr uint16_t OP_MESSAGE_WARTE_MELDEWORT_UEBERNOMMEN = 526;  // waits until the console has taken the request
constexpr uint16_t OP_SCREEN_TIMEOUT_STARTEN            = 527;  // starts the slot's console time-out
constexpr uint16_t OP_ABORT_WARTE                       = 528;  // ABORT.A{n}: waits
constexpr uint16_t OP_G190_ANZAHL_BUSKLEMMEN            = 529;  // G190.{a}.N{b}
constexpr uint16_t OP_G190_WARTE                        = 530;  // G190.: waits
constexpr uint16_t OP_G191_REGISTER_LESEN               = 531;  // G191.{a}.{b}.{c}.{d}.N{e}
constexpr uint16_t OP_G191_WARTE                        = 532;  // G191.: waits
constexpr uint16_t OP_KLEMME_REGISTER_SCHREIBEN_N       = 533;  // G192.{a}.{b}.{c}.{d}.N{k}
constexpr uint16_t OP_KLEMME_REGISTER_SCHREIBEN_KONST   = 534;  // G192.{a}.{b}.{c}.{d}.{v}
constexpr uint16_t OP_KLEMME_WARTE_GESCHRIEBEN          = 535;  // G192.: waits
constexpr uint16_t OP_SCREENPW_WARTE_BILD_ODER8         = 536;  // waits for a console page or page 8
constexpr uint16_t OP_SCREENPW_SPRINGE_WENN_NICHT_BILD  = 537;  // jumps unless the console shows the page
constexpr uint16_t OP_G300_ANTWORT_PRUEFEN              = 538;  // Modbus client: checks the answer of a job
constexpr uint16_t OP_G300_WARTE_TIMEOUT                = 539;  // G30x: waits for the slot's countdown
constexpr uint16_t OP_G301_AUFTRAG                      = 540;  // G301
constexpr uint16_t OP_G311_AUFTRAG                      = 541;  // G311
constexpr uint16_t OP_G302_AUFTRAG                      = 542;  // G302
constexpr uint16_t OP_G312_AUFTRAG                      = 543;  // G312
constexpr uint16_t OP_G303_AUFTRAG                      = 544;  // G303
constexpr uint16_t OP_G313_AUFTRAG                      = 545;  // G313
constexpr uint16_t OP_G304_AUFTRAG                      = 546;  // G304
constexpr uint16_t OP_G314_AUFTRAG                      = 547;  // G314
constexpr uint16_t OP_G321_AUFTRAG                      = 548;  // G321
constexpr uint16_t OP_G331_AUFTRAG                      = 549;  // G331
constexpr uint16_t OP_G322_AUFTRAG                      = 550;  // G322
constexpr uint16_t OP_G332_AUFTRAG                      = 551;  // G332
constexpr uint16_t OP_G323_AUFTRAG                      = 552;  // G323
constexpr uint16_t OP_G333_AUFTRAG                      = 553;  // G333
constexpr uint16_t OP_G324_AUFTRAG                      = 554;  // G324
constexpr uint16_t OP_G334_AUFTRAG                      = 555;  // G334
constexpr uint16_t OP_G300_SOCKET_SCHLIESSEN2           = 558;  // G390.0: closes the connections of all clients
constexpr uint16_t OP_G390_BEENDEN                      = 559;  // G390: end request to the slot's client
constexpr uint16_t OP_G390_ALLE_BEENDEN                 = 560;  // G390
constexpr uint16_t OP_GEWAEHLTE_ACHSE                   = 561;  // S{k}:=AX / T.AX
constexpr uint16_t OP_KOMMENTAR_ACHSE                   = 562;  // S{k}:=T.A{n}
constexpr uint16_t OP_KOMMENTAR_R_REGISTER              = 563;  // S{k}:=T.R{n}
constexpr uint16_t OP_KOMMENTAR_N_REGISTER              = 564;  // S{k}:=T.N{n}
constexpr uint16_t OP_KOMMENTAR_EINGANG                 = 565;  // S{k}:=T.I{n}
constexpr uint16_t OP_KOMMENTAR_AUSGANG                 = 566;  // S{k}:=T.O{n}
constexpr uint16_t OP_KOMMENTAR_MERKER                  = 567;  // S{k}:=T.M{n}
constexpr uint16_t OP_S_PLUS_LITERAL                    = 568;  // S{k}:=S{j}+"..."
constexpr uint16_t OP_S_PLUS_GEWAEHLTE_ACHSE            = 569;  // S{k}:=S{j}+T.AX
constexpr uint16_t OP_S_PLUS_KOMMENTAR_ACHSE            = 570;  // S{k}:=S{j}+T.A{n}
constexpr uint16_t OP_S_PLUS_KOMMENTAR_R_REGISTER       = 571;  // S{k}:=S{j}+T.R{n}
constexpr uint16_t OP_S_PLUS_KOMMENTAR_N_REGISTER       = 572;  // S{k}:=S{j}+T.N{n}
constexpr uint16_t OP_S_PLUS_KOMMENTAR_EINGANG          = 573;  // S{k}:=S{j}+T.I{n}
constexpr uint16_t OP_S_PLUS_KOMMENTAR_AUSGANG          = 574;  // S{k}:=S{j}+T.O{n}
constexpr uint16_t OP_S_PLUS_KOMMENTAR_MERKER           = 575;  // S{k}:=S{j}+T.M{n}
constexpr uint16_t OP_RFID_WARTE_TAG                    = 586;  // RFID: waits for a tag
constexpr uint16_t OP_S_RFID_UID                        = 587;  // S{k}:=RFID{u}.UID
constexpr uint16_t OP_S_RFID_DATEN                      = 588;  // S{k}:=RFID{u}.DATA.{a}.{l}
constexpr uint16_t OP_N_RFID_DATEN                      = 589;  // N{t}:=RFID{u}.DATA.{a}.{k}[.S/.U]
constexpr uint16_t OP_R_RFID_DATEN                      = 590;  // R{t}:=RFID{u}.DATA.{a}
constexpr uint16_t OP_M_RFID_DATEN_BIT                  = 591;  // M{n}:=RFID{u}.DATA.{b}
constexpr uint16_t OP_RFID_DATEN_AUS_N                  = 592;  // RFID{u}.DATA.{b}:=N{k}[.{c}]
constexpr uint16_t OP_RFID_DATEN_AUS_R                  = 593;  // RFID{u}.DATA.{b}:=R{k}
constexpr uint16_t OP_RFID_DATEN_AUS_M                  = 594;  // RFID{u}.DATA.{b}:=M{m}
constexpr uint16_t OP_RFID_DATEN_AUS_S                  = 595;  // RFID{u}.DATA.{b}:=S{k}.{c}
constexpr uint16_t OP_RFID_SCHREIBEN                    = 596;  // RFID{u}.WRITE: raises the write request
constexpr uint16_t OP_RFID_WARTE_GESCHRIEBEN            = 597;  // RFID: waits until written
constexpr uint16_t OP_N_RFID_EMERGENCY_CODE             = 598;  // N{t}:=RFID{u}.ERROR.EMERGENCY
constexpr uint16_t OP_N_RFID_HERSTELLER_CODE            = 599;  // N{t}:=RFID{u}.ERROR.MANUFACTURER
constexpr uint16_t OP_G21_RFID_TAG                      = 600;  // G21 RFID{u}.1 label
constexpr uint16_t OP_G21_RFID_KEIN_TAG                 = 601;  // G21 RFID{u}.0 label
constexpr uint16_t OP_G22_RFID_TAG                      = 602;  // G22 RFID{u}.1 name
constexpr uint16_t OP_G22_RFID_KEIN_TAG                 = 603;  // G22 RFID{u}.0 name
constexpr uint16_t OP_LD_RFID_TAG                       = 604;  // LD RFID{u}.1
constexpr uint16_t OP_LD_RFID_KEIN_TAG                  = 605;  // LD RFID{u}.0
constexpr uint16_t OP_AND_RFID_TAG                      = 606;  // AND RFID{u}.1
constexpr uint16_t OP_AND_RFID_KEIN_TAG                 = 607;  // AND RFID{u}.0
constexpr uint16_t OP_OR_RFID_TAG                       = 608;  // OR RFID{u}.1
constexpr uint16_t OP_OR_RFID_KEIN_TAG                  = 609;  // OR RFID{u}.0
constexpr uint16_t OP_DATA_INT_ZELLE_AUS_N              = 610;  // the first DATA-table record
constexpr uint16_t OP_DATA_INT_ZELLE_AUS_KONST          = 611;  // DATA{n}.{p}.N{k}:=c
constexpr uint16_t OP_N_DATA_INT_ZELLE                  = 612;  // N{t}:=DATA{n}.{v}.N{k}
constexpr uint16_t OP_DATA_FLOAT_ZELLE_AUS_R            = 613;  // DATA{n}.{p}.R{k}:=R{s}
constexpr uint16_t OP_DATA_FLOAT_ZELLE_AUS_KONST        = 614;  // DATA{n}.{p}.R{k}:=c
constexpr uint16_t OP_R_DATA_FLOAT_ZELLE                = 615;  // R{t}:=DATA{n}.{p}.R{k}
constexpr uint16_t OP_M_DATA_BIT_ZELLE                  = 616;  // M{t}:=DATA{n}.{p}.M{k}
constexpr uint16_t OP_DATA_BIT_ZELLE_AUS_MERKER         = 617;  // DATA{n}.{p}.M{k}:=M{m}
constexpr uint16_t OP_DATA_BIT_ZELLE_AUS_KONST          = 618;  // DATA{n}.{p}.M{k}:=c
constexpr uint16_t OP_S_DATA_STRING_ZELLE               = 619;  // S{k}:=DATA{n}.{p}.S{l}
constexpr uint16_t OP_DATA_STRING_ZELLE_AUS_STRING      = 620;  // DATA{n}.{p}.S{k}:=S{j}
constexpr uint16_t OP_S_DATA_TEXT_ZELLE                 = 621;  // S{k}:=DATA{n}.{p}.CS{l}
constexpr uint16_t OP_DATA_TEXT_ZELLE_AUS_STRING        = 622;  // the last DATA-table record
constexpr uint16_t OP_TCPL_CLIENT_VERBINDEN             = 623;  // TCPL: connects as a client
constexpr uint16_t OP_TCPL_SCHLIESSEN                   = 624;  // TCPL.DISCONNECT: close request
constexpr uint16_t OP_TCPL_SENDEN                       = 625;  // TCPL: sends
constexpr uint16_t OP_TCPL_EMPFANG_STARTEN              = 626;  // TCPL: starts a reception
constexpr uint16_t OP_TCPL_SENDEPUFFER_LOESCHEN         = 627;  // TCPL.SEND.DATA.CLEAR
constexpr uint16_t OP_TCPL_EMPFANGSPUFFER_LOESCHEN      = 628;  // TCPL.RECEIVE.DATA.CLEAR
constexpr uint16_t OP_TCPL_STRING_EINTRAGEN             = 629;  // TCPL.SEND.DATA.{i}:=S{k}
constexpr uint16_t OP_TCPL_N_EINTRAGEN                  = 630;  // TCPL.SEND.DATA.{i}:=N{k}[.{b}]
constexpr uint16_t OP_TCPL_R_EINTRAGEN                  = 631;  // TCPL.SEND.DATA.{i}:=R{k}
constexpr uint16_t OP_TCPL_BITS_EINTRAGEN               = 632;  // TCPL.SEND.DATA.{i}:=M{k}
constexpr uint16_t OP_TCPL_TEXT_EINTRAGEN               = 633;  // TCPL.SEND.DATA.{i}:="..."
constexpr uint16_t OP_TCPL_BYTE_EINTRAGEN               = 634;  // TCPL.SEND.DATA.{i}:={byte}
constexpr uint16_t OP_TCPL_BYTEFOLGE_SETZEN             = 635;  // TCPL.DATA.NETWORK_BYTE_ORDER.BIG_ENDIAN
constexpr uint16_t OP_TCPL_BYTEFOLGE_LOESCHEN           = 636;  // TCPL.DATA.NETWORK_BYTE_ORDER.LITTLE_ENDIAN
constexpr uint16_t OP_N_TCPL_ANZAHL_EMPFANGEN           = 637;  // N{t}:=TCPL{l}.RECEIVE.DATA.LENGTH
constexpr uint16_t OP_N_TCPL_LESEN                      = 638;  // N{t}:=TCPL{l}.RECEIVE.DATA.{p}[.{q}][.U/.S]
constexpr uint16_t OP_R_TCPL_LESEN                      = 639;  // R{t}:=TCPL{l}.RECEIVE.DATA.{p}
constexpr uint16_t OP_M_TCPL_EMPFANGSBYTE               = 640;  // M{n}:=TCPL{l}.RECEIVE.DATA.{i}
constexpr uint16_t OP_S_TCPL_LESEN                      = 641;  // S{k}:=TCPL{n}.RECEIVE.DATA.{p}.{w}
constexpr uint16_t OP_TCPL_WARTE_VERBUNDEN              = 642;  // TCPL: waits for the connection
constexpr uint16_t OP_TCPL_WARTE_GETRENNT               = 643;  // TCPL.DISCONNECT: waits
constexpr uint16_t OP_TCPL_WARTE_GESENDET               = 644;  // TCPL: waits until sent
constexpr uint16_t OP_TCPL_WARTE_EMPFANGEN              = 645;  // TCPL: waits until received
constexpr uint16_t OP_N_TCPL_FEHLER                     = 646;  // N{t}:=TCPL{l}.ERROR.CODE
constexpr uint16_t OP_N_TCPL_FEHLER_ZEILE               = 647;  // N{t}:=TCPL{l}.ERROR.LINE
constexpr uint16_t OP_S_TCPL_FEHLER_TEXT                = 648;  // S{k}:=TCPL{n}.ERROR.TEXT
constexpr uint16_t OP_G300_SOCKET_SCHLIESSEN            = 649;  // G390: closes the connection of the slot's client
constexpr uint16_t OP_S_GLEICH_S                        = 650;  // M{n}:=S{k}=S{m}
constexpr uint16_t OP_S_GLEICH_LITERAL                  = 651;  // M{n}:=S{k}="..."
constexpr uint16_t OP_FILEUSB_ERSTELLEN                 = 652;  // creates a user file
constexpr uint16_t OP_FILEUSB_WARTE_ERSTELLT            = 653;  // waits until the user file is created
constexpr uint16_t OP_FILEUSB_ANHAENGEN                 = 654;  // opens a user file for appending
constexpr uint16_t OP_FILEUSB_WARTE_ANHAENGEN           = 655;  // waits until the user file is open for appending
constexpr uint16_t OP_FILEUSB_SCHLIESSEN                = 656;  // closes the user file
constexpr uint16_t OP_FILEUSB_WARTE_GESCHLOSSEN         = 657;  // waits until the user file is closed (not compiled)
constexpr uint16_t OP_FILEUSB_STRING_SCHREIBEN          = 658;  // writes a string to the user file
constexpr uint16_t OP_FILEUSB_WARTE_GESCHRIEBEN         = 659;  // waits until the string is written
constexpr uint16_t OP_FILEUSB_ZEILE_SCHREIBEN           = 660;  // writes a string and a line end to the user file
constexpr uint16_t OP_FILEUSB_WARTE_ZEILE_GESCHRIEBEN   = 661;  // waits until the line is written
constexpr uint16_t OP_FILEUSB_PROGRAMM_KOPIEREN         = 662;  // copies a program file to a user file
constexpr uint16_t OP_FILEUSB_WARTE_KOPIERT             = 663;  // waits until the copy is done
constexpr uint16_t OP_N_FILE_FEHLER                     = 664;  // N{t}:=FILE.ERROR
constexpr uint16_t OP_MELDUNGS_HISTORIE_LOESCHEN        = 665;  // clears the message history
constexpr uint16_t OP_MELDUNGS_HISTORIE_EINTRAGEN       = 666;  // adds a message history entry
constexpr uint16_t OP_MELDUNGS_NUMMER_ALS_STRING        = 667;  // S{k}:=MSG.HISTORY.{p}.CODE
constexpr uint16_t OP_MELDUNGS_TEXT_ALS_STRING          = 668;  // S{k}:=MSG.HISTORY.{p}.TEXT
constexpr uint16_t OP_MELDUNGS_ZEIT_ALS_STRING          = 669;  // S{k}:=MSG.HISTORY.{p}.TIME
constexpr uint16_t OP_MELDUNGS_NUMMER_ALS_N             = 670;  // N{t}:=MSG.HISTORY.{v}.CODE
constexpr uint16_t OP_ZXM_TEXT_ALS_STRING               = 671;  // S{k}:=TEXT.{g}.{x}.{name}
constexpr uint16_t OP_ZXM_TEXT_MIT_PRAEFIX              = 672;  // S{k}:=S{j}+TEXT.{g}.{x}.{name}
constexpr uint16_t OP_FILEUSB_TIMEOUT_STARTEN           = 673;  // starts the slot's file time-out
constexpr uint16_t OP_S_FILE_FEHLER_TEXT                = 674;  // S{k}:=FILE.ERROR
constexpr uint16_t OP_S_G300_FEHLERTEXT                 = 675;  // G300.ERROR.TEXT.S{j}
constexpr uint16_t OP_N_G300_FEHLERCODE                 = 676;  // G300.ERROR.CODE.N{r}
constexpr uint16_t OP_N_G300_FEHLER_ZEILE               = 677;  // G300.ERROR.LINE.N{r}
constexpr uint16_t OP_ACHSE_WAEHLEN                     = 678;  // AX:=A{m}
constexpr uint16_t OP_TCPL_N_EINTRAGEN2                 = 679;  // TCPL{n}.SEND.DATA.{i}.MULTI.{m}:=N{k}
constexpr uint16_t OP_TCPL_R_EINTRAGEN2                 = 680;  // TCPL.SEND.DATA.{i}.MULTI.{m}:=R{k}
constexpr uint16_t OP_TCPL_BITS_EINTRAGEN2              = 681;  // TCPL{n}.SEND.DATA.{i}.MULTI.{m}:=M{k}
constexpr uint16_t OP_ENVELOPE_SEGMENTE                 = 682;  // the first envelope record
constexpr uint16_t OP_ENVELOPE_X_QUELLE                 = 683;  // ENVELOPE{e}.EVENT:=
constexpr uint16_t OP_ENVELOPE_EVENT_OFFSET             = 684;  // ENVELOPE{e}.EVENT.OFFSET:=R{r}
constexpr uint16_t OP_ENVELOPE_Y_QUELLE                 = 685;  // ENVELOPE{e}.VALUE:=
constexpr uint16_t OP_ENVELOPE_VALUE_OFFSET             = 686;  // ENVELOPE{e}.VALUE.OFFSET:=R{r}
constexpr uint16_t OP_ENVELOPE_LOESCHEN                 = 687;  // ENVELOPE{e}.CURVE.CLEAR
constexpr uint16_t OP_ENVELOPE_START                    = 688;  // ENVELOPE{e}.START
constexpr uint16_t OP_ENVELOPE_STOP                     = 689;  // ENVELOPE{e}.STOP
constexpr uint16_t OP_N_ENVELOPE_ANZAHL_PUNKTE          = 690;  // N{t}:=ENVELOPE{e}.CURVE.COUNT
constexpr uint16_t OP_M_ENVELOPE_ERGEBNIS               = 691;  // M{n}:=ENVELOPE{e}.RESULT.OK
constexpr uint16_t OP_N_ENVELOPE_ERGEBNIS1              = 692;  // N{t}:=ENVELOPE{e}.RESULT.MAX
constexpr uint16_t OP_N_ENVELOPE_ERGEBNIS2              = 693;  // N{t}:=ENVELOPE{e}.RESULT.MIN
constexpr uint16_t OP_R_ENVELOPE_PUNKT1                 = 694;  // R{t}:=ENVELOPE{e}.CURVE.N{s}.EVENT
constexpr uint16_t OP_R_ENVELOPE_PUNKT2                 = 695;  // R{t}:=ENVELOPE{e}.CURVE.N{s}.VALUE
constexpr uint16_t OP_R_ENVELOPE_PUNKT3                 = 696;  // R{t}:=ENVELOPE{e}.CURVE.N{s}.MAX
constexpr uint16_t OP_R_ENVELOPE_PUNKT4                 = 697;  // R{t}:=ENVELOPE{e}.CURVE.N{s}.MIN
constexpr uint16_t OP_ENVELOPE_ANZEIGE_LOESCHEN         = 700;  // ENVELOPE{e}.SCALE.VADUV70, first record
constexpr uint16_t OP_ENVELOPE_ANZEIGE_SKALIEREN        = 701;  // ENVELOPE{e}.SCALE.VADUV70, second record
constexpr uint16_t OP_ENVELOPE_ANZEIGE_VERDICHTEN       = 702;  // the last envelope record
constexpr uint16_t OP_FILEUSB_ENVELOPE_SCHREIBEN        = 698;  // writes an envelope's CSV lines to the user file
constexpr uint16_t OP_FILEUSB_WARTE_ENVELOPE_GESCHRIEBEN = 699;  // waits until the CSV lines are written
constexpr uint16_t OP_S_TCPL_FEHLER_TEXT_SEND           = 703;  // S{k}:=TCPL{n}.SEND.ERROR.TEXT
constexpr uint16_t OP_S_TCPL_FEHLER_TEXT_RECEIVE        = 704;  // S{k}:=TCPL{n}.RECEIVE.ERROR.TEXT
constexpr uint16_t OP_N_TCPL_FEHLER_SEND                = 705;  // N{t}:=TCPL{l}.SEND.ERROR.CODE
constexpr uint16_t OP_N_TCPL_FEHLER_ZEILE2              = 706;  // N{t}:=TCPL{l}.SEND.ERROR.LINE
constexpr uint16_t OP_N_TCPL_FEHLER_RECEIVE             = 707;  // N{t}:=TCPL{l}.RECEIVE.ERROR.CODE
constexpr uint16_t OP_N_TCPL_FEHLER_ZEILE3              = 708;  // N{t}:=TCPL{l}.RECEIVE.ERROR.LINE
constexpr uint16_t OP_TCPL_SERVER_STARTEN               = 709;  // TCPL: starts a server
constexpr uint16_t OP_TCPL_WARTE_SERVER_VERBUNDEN       = 710;  // TCPL: waits for a client of the server
constexpr uint16_t OP_TCPL_SCHLIESSEN2                  = 711;  // TCPL.SERVER.CLOSE: close request
constexpr uint16_t OP_TCPL_WARTE_GETRENNT2              = 712;  // TCPL.SERVER.CLOSE: waits
constexpr uint16_t OP_TCPL_SOFORT_SCHLIESSEN            = 713;  // the last TCP-link record
constexpr uint16_t OP_FILEUSB_OEFFNEN                   = 714;  // opens a user file for reading
constexpr uint16_t OP_FILEUSB_WARTE_GEOEFFNET           = 715;  // waits until the user file is open for reading
constexpr uint16_t OP_N_FILE_ANZAHL_ZEILEN              = 716;  // N{t}:=FILE.USB.LINES.COUNT
constexpr uint16_t OP_SEHNENWINKEL                      = 717;  // R{t}:=MATHE.FUNCTION.ACOS1.R.R.R.R.R

// A port constant above the immediate range (8191) in word 11 of the TCP-link
// records 623 and 709: word 11 holds this mark and word 12 the port as written.
constexpr uint16_t TCPL_PORT_IN_WORT_12 = 0xFFFF;
