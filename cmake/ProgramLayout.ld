/* Where the program's linked-in text libraries go (Project1, TK_STATIC_TEXT_LIBS).

   The kernel maps a program's file pages 64 KiB at a time around each page it touches,
   so code that never runs still costs memory when it lies between code that does.
   FreeType links all of its drivers and hinters (fontconfig's font scanner starts
   them), and with them decoders for PNG, zlib and brotli data, but the program only
   runs its TrueType path: base, TrueType driver, SFNT tables, glyph names, the
   anti-aliasing renderer and style synthesis. Everything else of those libraries is
   put after the program's code and read-only data, where its pages stay untouched;
   so is what only runs when fontconfig rescans fonts and writes its caches, and the
   parts of the C++ runtime that run only for an exception or a terminate. All of
   fontconfig's read-only data goes too (with its answers remembered a start runs none
   of it), and so do the C++ runtime's tables for printing numbers in fixed notation.
   FreeType's read-only data goes after the rest too: with the glyphs remembered
   (toolkit/gfx/GlyphCache.h) an ordinary start does not run FreeType at all. A name
   that matches nothing (another FreeType's objects) only costs the grouping. */

SECTIONS
{
  .text.rarely_run :
  {
    EXCLUDE_FILE(*libfreetype.a:ftbase.o *libfreetype.a:ftinit.o *libfreetype.a:truetype.o
                 *libfreetype.a:sfnt.o *libfreetype.a:psnames.o *libfreetype.a:smooth.o
                 *libfreetype.a:ftsynth.o *libfreetype.a:ftsystem.o *libfreetype.a:ftbitmap.o)
      *libfreetype.a:*(.text .text.*)
    *libpng16.a:*(.text .text.*)
    *libz.a:*(.text .text.*)
    *libbrotlidec.a:*(.text .text.*)
    *libbrotlicommon.a:*(.text .text.*)
    *libfontconfig.a:fcfreetype.o(.text .text.*)
    *libfontconfig.a:fcserialize.o(.text .text.*)
    *libfontconfig.a:fcatomic.o(.text .text.*)
    *libstdc++.a:cp-demangle.o(.text .text.*)
    *libgcc_eh.a:*(.text .text.*)
  }
}
INSERT AFTER .text;

SECTIONS
{
  .rodata.rarely_read :
  {
    *libfreetype.a:*(.rodata .rodata.*)
    *libpng16.a:*(.rodata .rodata.*)
    *libz.a:*(.rodata .rodata.*)
    *libbrotlidec.a:*(.rodata .rodata.*)
    *libbrotlicommon.a:*(.rodata .rodata.*)
    *libfontconfig.a:*(.rodata .rodata.*)
    *libstdc++.a:cp-demangle.o(.rodata .rodata.*)
    *libstdc++.a:floating_to_chars.o(.rodata .rodata.*)
    *libgcc_eh.a:*(.rodata .rodata.*)
  }
}
INSERT AFTER .rodata;
