/*
** Text drawing and the small string helpers every window uses.
**
** The plug-in's fonts cover ISO-8859-1 only, while file names and music
** tags on the disk are often UTF-8.  FMA_PutString is therefore the one way
** to draw a text: it converts the text with UTFtoANSI and hands it to the
** kit's FM_PutString.  A text is taken for UTF-8 only when every byte of
** 0x80 and above belongs to a well-formed sequence; a single stray high byte
** means the text is ISO-8859-1 already (the plug-in's own tables are), and
** converting it would destroy it.
**
** Also here: the upper-casing and prefix and suffix tests used for file
** extensions.
*/
#include <string.h>

#include "base/base.h"

static char AnsiText[ANSI_SIZE]; /* result of the latest UTFtoANSI */

#define MAX_DRAWN 256 /* bytes of a text that FMA_PutString draws */

/* Length of the UTF-8 sequence that starts at s (2 to 4), or 0 when the
** bytes there do not form one.  The text is NUL-terminated, and NUL is no
** continuation byte, so the look-ahead never passes its end. */
static int SequenceLength(const unsigned char *s) {
  int n;
  if (s[0] >= 0xC0 && s[0] <= 0xDF)
    n = 2;
  else if (s[0] >= 0xE0 && s[0] <= 0xEF)
    n = 3;
  else if (s[0] >= 0xF0 && s[0] <= 0xF7)
    n = 4;
  else
    return 0;
  for (int i = 1; i < n; i++)
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  return n;
}

/* UTFtoANSI of the non-null text; *length is the length of the result. */
static char *ConvertText(const char *text, dword *length) {
  dword len = strlen(text);
  if (len > ANSI_SIZE - 1) len = ANSI_SIZE - 1;

  /* The text is converted in place in its copy cut to the buffer: a
  ** sequence is never read past the part that takes part, and a sequence
  ** of n bytes gives one, so no byte is written before it has been read. */
  memmove(AnsiText, text, len);
  AnsiText[len] = 0;
  const unsigned char *in = (const unsigned char *)AnsiText;

  /* Most texts are plain ASCII, which needs nothing more: four bytes
  ** without a high bit at a time. */
  dword i = 0;
  for (; i + 4 <= len; i += 4) {
    dword four;
    memcpy(&four, in + i, 4);
    if (four & 0x80808080u) break;
  }
  int utf8 = 0;
  for (; i < len;) {
    if (in[i] < 0x80) {
      i++;
      continue;
    }
    int n = SequenceLength(in + i);
    if (n == 0) {
      utf8 = 0;
      break;
    }
    utf8 = 1;
    i += n;
  }
  if (!utf8) {
    *length = len;
    return AnsiText;
  }

  dword o = 0;
  for (dword k = 0; k < len;) {
    int n = in[k] < 0x80 ? 1 : SequenceLength(in + k);
    if (n == 1)
      AnsiText[o++] = (char)in[k];
    else if (n == 2)
      AnsiText[o++] = (char)(((in[k] << 6) | (in[k + 1] & 0x3F)) & 0xFF);
    else
      AnsiText[o++] = '?'; /* beyond ISO-8859-1 */
    k += n;
  }
  AnsiText[o] = 0;
  *length = o;
  return AnsiText;
}

char *UTFtoANSI(const char *text) {
  if (!text) return 0;
  dword length;
  return ConvertText(text, &length);
}

void FMA_PutString(word region, dword x, dword y, dword maxX, const char *text, dword textColour,
                   dword backColour, const KitFont *font, byte fit, byte align) {
  if (!text || !text[0] || x >= maxX || !font) return;
  dword length;
  char *ansi = ConvertText(text, &length);
  if (length > MAX_DRAWN) ansi[MAX_DRAWN] = 0;
  FM_PutString(region, x, y, maxX, ansi, textColour, backColour, font, fit, align);
}

void TMS_StrtoUpper(char *text) {
  if (!text) return;
  for (; *text; text++)
    if ((unsigned char)*text >= 0x61 && (unsigned char)*text <= 0x7B) *text -= 0x20;
}

int TMS_StrEndsWith(const char *text, const char *suffix) {
  if (!text || !suffix) return 0;
  size_t t = strlen(text), s = strlen(suffix);
  if (t < s) return 0;
  return memcmp(text + t - s, suffix, s) == 0;
}

int TMS_StrStartsWith(const char *text, const char *prefix) {
  if (!text || !prefix) return 0;
  size_t t = strlen(text), p = strlen(prefix);
  if (t < p) return 0;
  return memcmp(text, prefix, p) == 0;
}
