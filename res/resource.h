// Identifiers of every resource, control, command and timer of the program.
#ifndef ZELVORIA_RES_RESOURCE_H
#define ZELVORIA_RES_RESOURCE_H

// Dialog templates
#define IDD_MAIN 101
#define IDD_SPLASH 102
#define IDD_CONTACT 104

// Menu
#define IDR_MAINMENU 103

// Menu commands
#define IDM_QUIT 106
#define IDM_CONTACT 107
#define IDM_HELP 110
#define IDM_VERSION 111
#define IDM_UPDATE 128

// Bitmaps
#define IDB_SPLASH 108
#define IDB_BANNER 115

// Icons
#define IDI_APP 114

// Controls of the main window
#define IDC_TITLE 116
#define IDC_URL 117
#define IDC_DESCRIPTION 118
#define IDC_KEYWORDS 119
#define IDC_CATEGORY 120
#define IDC_AUTHOR 121
#define IDC_EMAIL 122
#define IDC_COPYRIGHT 123
#define IDC_GENERATE 124
#define IDC_OUTPUT 125
#define IDC_SAVE 126
#define IDC_CLEAR 127
#define IDC_REVISIT_DAYS 129
#define IDC_ROBOTS_ALL 130
#define IDC_ROBOTS_FIRST 131
#define IDC_NO_CACHE 132
#define IDC_NO_CACHE_HISTORY 133
#define IDC_LANG_FR 138
#define IDC_LANG_EN 139

// Controls of the Contact window
#define IDC_CONTACT_HEADING 116
#define IDC_CONTACT_FORUM 208
#define IDC_SITE_LINK 209

// Controls that are never addressed
#define IDC_STATIC (-1)

// Timers
#define IDT_SPLASH 1000

#endif
