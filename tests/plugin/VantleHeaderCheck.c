/* The plug-in's interface header compiles as C, and its types are what a C host needs. */
#include "vantle/Vantle.h"

int vantle_header_check(void);

int vantle_header_check(void) {
    VantleContent content = {VANTLE_CONTENT_TEXT, "{}", 2, NULL, NULL};
    VantleHostV1 host = {VANTLE_ABI_VERSION, NULL, NULL, NULL, NULL, NULL};
    VantleNameList names = {0, NULL};
    return (int)(content.textLength + host.abiVersion + names.count);
}
