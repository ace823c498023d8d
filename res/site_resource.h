// Identifiers of every resource, control and command of ZelvoriaSite.exe.
#ifndef ZELVORIA_RES_SITE_RESOURCE_H
#define ZELVORIA_RES_SITE_RESOURCE_H

// Dialog templates
#define IDD_SITE_LIST 101
#define IDD_PAGE_FORM 102
#define IDD_FILL 103
#define IDD_CONFIRM 104
#define IDD_MESSAGES 105
#define IDD_UNAPPLIED 106

// Menu, accelerators, icon
#define IDR_SITE_MENU 110
#define IDR_SITE_ACCELERATORS 111
#define IDI_SITE_APP 112

// Commands of the list window, in the order of its dispatcher table
#define IDM_OPEN_SITE 200
#define IDM_EXPORT_TABLE 201
#define IDM_IMPORT_TABLE 202
#define IDM_SITE_REPORT 203
#define IDM_QUIT 204
#define IDM_EDIT_PAGE 205
#define IDM_FILL 206
#define IDM_UNDO 207
#define IDM_SELECT_ALL 208
#define IDM_FIND 209
#define IDM_APPLY 210
#define IDM_STOP 211
#define IDM_ABOUT 212
#define IDM_HELP 213
#define IDM_RELOAD 214

// Controls of the list window
#define IDC_FILTER 300
#define IDC_SEARCH 301
#define IDC_PAGES 302
#define IDC_STATUS 303

// Controls of the page form; the texts in the order of kFormTextFields
#define IDC_FORM_TITLE 400
#define IDC_FORM_URL 401
#define IDC_FORM_DESCRIPTION 402
#define IDC_FORM_KEYWORDS 403
#define IDC_FORM_CATEGORY 404
#define IDC_FORM_AUTHOR 405
#define IDC_FORM_EMAIL 406
#define IDC_FORM_COPYRIGHT 407
#define IDC_FORM_REVISIT_DAYS 408
#define IDC_FORM_ROBOTS_NONE 410
#define IDC_FORM_ROBOTS_ALL 411
#define IDC_FORM_ROBOTS_FIRST 412
#define IDC_FORM_LANG_NONE 413
#define IDC_FORM_LANG_FR 414
#define IDC_FORM_LANG_EN 415
#define IDC_FORM_NO_CACHE 416
#define IDC_FORM_NO_CACHE_HISTORY 417
#define IDC_FORM_TITLE_COUNT 420
#define IDC_FORM_DESCRIPTION_COUNT 421
#define IDC_FORM_PREVIEW_TITLE 422
#define IDC_FORM_PREVIEW_URL 423
#define IDC_FORM_PREVIEW_DESCRIPTION 424
#define IDC_FORM_PAGE 425

// Controls of the fill dialog
#define IDC_FILL_COLUMN 500
#define IDC_FILL_TEXT 501
#define IDC_FILL_CHOICE 502
#define IDC_FILL_PAGES 503

// Controls of the confirmation, the message list and the unapplied-edits question
#define IDC_CONFIRM_SUMMARY 600
#define IDC_CONFIRM_LIST 601
#define IDC_CONFIRM_WHY 602
#define IDC_MESSAGES_INTRO 610
#define IDC_MESSAGES_LIST 611
#define IDC_UNAPPLIED_TEXT 620
#define IDC_UNAPPLIED_APPLY 621
#define IDC_UNAPPLIED_DISCARD 622

// Controls that are never addressed
#define IDC_STATIC (-1)

#endif
