/* Added to the default linker script for the static door.

   The C library's 16 kB thread-key table is never written in a
   single-threaded door, but the default layout puts it in the middle of
   .bss, between objects every node writes at start (the malloc state, the
   CPU features), so each idle node holds one page more than the written
   data needs. Here every other .bss input goes first, into .bss.written;
   the default .bss then holds only the key table, at the end. Where the
   C library has no such member the pattern matches nothing and the layout
   is the default one. */
SECTIONS
{
  .bss.written (NOLOAD) :
  {
    *(EXCLUDE_FILE(*libc.a:pthread_keys.o) .bss
      EXCLUDE_FILE(*libc.a:pthread_keys.o) .bss.*)
    *(COMMON)
  }
}
INSERT BEFORE .bss;
