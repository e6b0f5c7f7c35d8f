; REPORT.COM: the hand-off tests' stand-in for the game's programs, put on a test medium as
; SETUP.EXE and MV.EXE (DOS runs a .COM image by its content, whatever the name). Run in the
; install directory as the game runs, it reads the two files the installer wrote there, looks
; for the medium at the drive "PATH.MV" names, asks the CD-ROM extensions whether that drive is
; a CD-ROM, and writes what it found to REPORT.TXT in the current directory:
;
;   program=C:\MORVANTE\SETUP.EXE     the program's own path, from its environment
;   path=D:\                          the contents of PATH.MV up to its zero
;   setup=found                       whether <path>SETUP.EXE opens ("missing" if not)
;   cdrom=yes                         whether that drive is a CD-ROM ("no" if not)
;   tracks=1-3                        its first and last track, from the CD-ROM extensions'
;                                     audio disc information ("unreadable" if they fail)
;   language=2                        LANG.MV's 32-bit number ("unreadable" if it is not there)

bits 16
cpu 8086
org 0x100

start:
        mov di, report

        mov si, label_program
        call append
        push ds
        mov ds, [0x2C]                     ; the environment: NAME=VALUE strings, 0, a count,
        xor si, si                         ; then the program's path
.skip:  cmp word [si], 0
        je .path
        inc si
        jmp .skip
.path:  add si, 4
.copy:  lodsb
        or al, al
        jz .copied
        stosb
        jmp .copy
.copied:
        pop ds
        call newline

        mov si, label_path
        call append
        mov dx, name_path
        mov bx, path_mv
        call read_four
        jc .no_path
        mov si, path_mv
        call append_z
        jmp .path_done
.no_path:
        mov si, text_unreadable
        call append
.path_done:
        call newline

        ; <drive>:\SETUP.EXE from the path file
        push di
        mov si, path_mv
        mov di, setup_name
.name:  lodsb
        or al, al
        jz .named
        stosb
        jmp .name
.named: mov si, text_setup
.tail:  lodsb
        stosb
        or al, al
        jnz .tail
        pop di

        mov si, label_setup
        call append
        mov ax, 0x3D00
        mov dx, setup_name
        int 0x21
        mov si, text_missing
        jc .setup_done
        mov bx, ax
        mov ah, 0x3E
        int 0x21
        mov si, text_found
.setup_done:
        call append
        call newline

        mov si, label_cdrom
        call append
        mov cl, [path_mv]
        and cl, 0xDF                       ; upper case
        sub cl, 'A'
        xor ch, ch
        mov ax, 0x150B                     ; CD-ROM extensions: is drive CX a CD-ROM?
        xor bx, bx
        int 0x2F
        mov si, text_no
        cmp bx, 0xADAD
        jne .cd_done
        or ax, ax
        jz .cd_done
        mov si, text_yes
.cd_done:
        call append
        call newline

        mov si, label_tracks
        call append
        mov [request_buffer + 2], ds       ; the far address of the control block
        mov cl, [path_mv]
        and cl, 0xDF
        sub cl, 'A'
        xor ch, ch
        mov bx, request                    ; ES:BX, the device request for drive CX
        mov ax, 0x1510
        int 0x2F
        test word [request + 3], 0x8000    ; the driver's error bit
        jnz .no_tracks
        cmp byte [control + 2], 0
        je .no_tracks
        xor ah, ah
        mov al, [control + 1]
        call append_number
        mov al, '-'
        stosb
        xor ah, ah
        mov al, [control + 2]
        call append_number
        jmp .tracks_done
.no_tracks:
        mov si, text_unreadable
        call append
.tracks_done:
        call newline

        mov si, label_language
        call append
        mov dx, name_lang
        mov bx, lang_mv
        call read_four
        jc .no_lang
        mov ax, [lang_mv]
        call append_number
        jmp .lang_done
.no_lang:
        mov si, text_unreadable
        call append
.lang_done:
        call newline

        mov ah, 0x3C                       ; create REPORT.TXT and write the report
        xor cx, cx
        mov dx, name_report
        int 0x21
        jc .exit
        mov bx, ax
        mov cx, di
        sub cx, report
        mov dx, report
        mov ah, 0x40
        int 0x21
        mov ah, 0x3E
        int 0x21
.exit:  mov ax, 0x4C00
        int 0x21

; Reads the first 4 bytes of the file named at DX into BX. Carry set when it cannot.
read_four:
        push bx
        mov ax, 0x3D00
        int 0x21
        pop dx
        jc .done
        mov bx, ax
        mov ah, 0x3F
        mov cx, 4
        int 0x21
        pushf
        push ax
        mov ah, 0x3E
        int 0x21
        pop ax
        popf
        jc .done
        cmp ax, 4                          ; a short file is not the file the installer writes
        jb .short
        clc
        ret
.short: stc
.done:  ret

; Appends the "$"-terminated text at SI at DI.
append:
        lodsb
        cmp al, '$'
        je .done
        stosb
        jmp append
.done:  ret

; Appends the zero-terminated text at SI at DI.
append_z:
        lodsb
        or al, al
        jz .done
        stosb
        jmp append_z
.done:  ret

newline:
        mov ax, 0x0A0D
        stosw
        ret

; Appends AX in decimal at DI.
append_number:
        mov bx, 10
        xor cx, cx
.divide:
        xor dx, dx
        div bx
        push dx
        inc cx
        or ax, ax
        jnz .divide
.digit: pop ax
        add al, '0'
        stosb
        loop .digit
        ret

label_program   db "program=$"
label_path      db "path=$"
label_setup     db "setup=$"
label_cdrom     db "cdrom=$"
label_language  db "language=$"
label_tracks    db "tracks=$"
text_unreadable db "unreadable$"
text_found      db "found$"
text_missing    db "missing$"
text_yes        db "yes$"
text_no         db "no$"
text_setup      db "SETUP.EXE", 0
name_path       db "PATH.MV", 0
name_lang       db "LANG.MV", 0
name_report     db "REPORT.TXT", 0

; IOCTL input (command 3) asking for the audio disc information (control code 0Ah): the first
; and the last track and the lead-out's address come back in the control block.
request         db 26, 0, 3                ; length, unit, command
                dw 0                       ; status
                times 8 db 0
                db 0                       ; media descriptor
request_buffer  dw control, 0              ; transfer address, its segment set at run time
                dw 7                       ; bytes to transfer
                dw 0                       ; first sector
                dd 0
control         db 0x0A, 0, 0
                dd 0

path_mv         times 5 db 0
lang_mv         times 4 db 0
setup_name      times 80 db 0
report:
