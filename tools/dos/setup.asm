; SETUP.EXE of the demo medium: where the game's hardware setup would choose the sound card
; and the video mode, a screen that says so.
%include "text_screen.inc"

title:  db "MORVANTE", 0x0A, 0x0A, "hardware setup (demo medium)$"
body:   db 0x0A, "The game's own setup program would choose the sound card and the", 0x0A
        db "video mode here. This demo medium holds no game: nothing is changed.", 0x0A
        db 0x0A, 0x0A, "Press any key to leave.$"

END_OF_PROGRAM
