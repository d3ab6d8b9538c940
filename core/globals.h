#pragma once

// The program's service objects are single globals that live for the whole run. They are
// constructed in a fixed order (and destroyed in the reverse order) whichever source file
// defines them: every definition carries LORVI_GLOBAL with its place in this list.
//
//   1 compiled-in resources        9  tatar
//   2 ProcessDirect               10  Log
//   3 ProcessSKK                  11  cfgDataStr
//   4 ProcessCKS                  12  PrfThread
//   5 CTableViewModelItem_Send::  13  TlgThread, then 14 StreamCrypt
//     tableData                   15  State
//   6 Time                        16  Options
//   7 sound
//   8 TransliterateTable
//
// Example:  LORVI_GLOBAL(LORVI_ORDER_LOG) CProtocol Log;

#define LORVI_GLOBAL(order) __attribute__((init_priority(1000 + (order))))

#define LORVI_ORDER_RESOURCES 1
#define LORVI_ORDER_PROCESS_DIRECT 2
#define LORVI_ORDER_PROCESS_SKK 3
#define LORVI_ORDER_PROCESS_CKS 4
#define LORVI_ORDER_SEND_TABLEDATA 5
#define LORVI_ORDER_TIME 6
#define LORVI_ORDER_SOUND 7
#define LORVI_ORDER_TRANSLITERATE 8
#define LORVI_ORDER_TATAR 9
#define LORVI_ORDER_LOG 10
#define LORVI_ORDER_CFGDATASTR 11
#define LORVI_ORDER_PRFTHREAD 12
#define LORVI_ORDER_TLGTHREAD 13
#define LORVI_ORDER_STREAMCRYPT 14
#define LORVI_ORDER_STATE 15
#define LORVI_ORDER_OPTIONS 16
