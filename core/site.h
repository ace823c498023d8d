// The maker's addresses, fixed at build time. Plain macros so that the
// resource script can use them too; C++ code uses the constants below.
#ifndef ZELVORIA_CORE_SITE_H
#define ZELVORIA_CORE_SITE_H

#define ZELVORIA_SITE_URL "http://www.zelvoria.example"
#define ZELVORIA_SITE_HOST "www.zelvoria.example"
#define ZELVORIA_FORUM_URL "http://forum.zelvoria.example"

#ifndef RC_INVOKED
inline constexpr const char kSiteUrl[] = ZELVORIA_SITE_URL;
inline constexpr const char kSiteHost[] = ZELVORIA_SITE_HOST;
inline constexpr const char kForumUrl[] = ZELVORIA_FORUM_URL;
#endif

#endif
