; MV.EXE of the demo medium, which MORVANTE.BAT starts: where the game would begin, a screen
; that says the medium holds none.
%include "text_screen.inc"

title:  db "MORVANTE", 0x0A, 0x0A, "the game (demo medium)$"
body:   db 0x0A, "The game would start here. This demo medium holds no game, only", 0x0A
        db "files of the right names and sizes for the installer to copy.", 0x0A
        db 0x0A, 0x0A, "Press any key to leave.$"

END_OF_PROGRAM
