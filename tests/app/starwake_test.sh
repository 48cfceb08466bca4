#!/bin/sh
# End-to-end runs of the starwake program. Usage: starwake_test.sh <case> <starwake>
#   windowed      under an X server: "-windowed" opens a window of the size the
#                 settings file gives, runs frames, and a termination signal (SDL's
#                 quit event, as the close button) ends it with status 0.
#   installation  a data folder without a current stamp: the installation alert on
#                 the error stream (no display) and status 1.
#   start-fails   no OpenGL (SDL's dummy driver): the start fails, the alert goes to
#                 the error stream and the status is 1.
#   build-id      "-ShowBuildId": the build id in the information alert, status 1.
#   no-display    no DISPLAY, and a video driver that cannot open: one line naming
#                 DISPLAY and xvfb-run, status 1, and no game running on blind.
#   demo          under an X server, on the demo data the build wrote beside the
#                 program: "-Episode 1 -windowed -Frames 360 -Screenshot <file>"
#                 ends with status 0 after saving a PNG of a picture that is not
#                 one colour, no shader-cache program is missing, and the sounds
#                 the level plays are in the data and open (with OpenAL Soft's
#                 null back end, as ctest runs it, the audio manager opens).
#   no-audio      the demo run with an audio back end that cannot open: one line
#                 saying the sound is off, and the game runs its frames (status 0).
#   same-picture  two counted demo runs save the same PNG, byte for byte; so do
#                 two counted front-end runs (the name entry, its cursor blinking),
#                 each from a configuration without profiles.
#   data-folder   a data folder written by "ovdemo <folder>" and named by
#                 STARWAKE_DATA_FOLDER starts the demo.
#   first-start   no settings file yet: nothing about it on either stream, and
#                 the file is written.
#   quiet-start   at each graphics quality (0-3): the front end, started without
#                 profiles, takes a typed name and reaches the main menu (which
#                 checks episodes 2-4, not installed), and the act starts; neither
#                 prints "COULD NOT OPEN" (every program the materials ask for is
#                 in the shader cache, and an absent episode is a normal answer).
#   missing-act   "-Act 4" of the demo (which has three) says which workspace it
#                 looked for and starts act 1; "-Episode 2" says the episode is
#                 not installed; both run their frames.
#   hud           the demo run's screenshot (third argument: the PNG pixel reader)
#                 shows the HUD's blue prompt in its colour where the layout puts
#                 it, bottom centre, while the player's focus is on the examine
#                 box, and not at the same place mirrored top to bottom.
#   effects       the demo at quality 1 (no bloom, no accumulation) and at quality
#                 3, 320 x 180, 120 frames each (the same wheel angle): beside the
#                 wheel's bars the bloom's halo and the accumulation's trail make
#                 the sky brighter at quality 3, while the sky further away is
#                 nearly unchanged (third argument: the PNG pixel reader).
#   subtitle      the demo run's screenshot (third argument: the PNG pixel reader)
#                 shows the wheel's speech subtitle at the bottom of the picture:
#                 its first letter white over the dark panel, the panel's dark gap
#                 between the letters, and no panel a little above it; after the
#                 speech the panel has gone, and the line is not said again at
#                 the wheel's next turns.
#   subtitle-load started without "-Episode" like the menu run, one click on the
#                 episode row starts the act under the load screen: its
#                 screenshot (third argument: the PNG pixel reader) shows the
#                 load screen's plain colour all along the subtitle's place, no
#                 panel and no letters.
#   menu          started without "-Episode" on the demo data and no profiles, the
#                 front end shows the name entry, takes "rovan" and Return typed as
#                 SDL key events ("-Type") and reaches the main menu: its screenshot
#                 (third argument: the PNG pixel reader) shows the second
#                 position's lamp green (the demo's episode is installed) and the
#                 first position's grey; at exit the new profile is saved.
#   inventory     the demo run with the I key typed as SDL key events at frame 120
#                 ("-Type"): its screenshot (third argument: the PNG pixel reader)
#                 shows the item wheel over the room, the four slots blue where the
#                 layout puts them, and the floor beside the wheel still warm;
#                 with Tesseract, "No item selected" is read on the item name's
#                 line and not again on the description's line under it.
#   choice        the demo run with Q (examine the box in front of the player), then
#                 2 typed as SDL key events: the box's script offers a dialogue
#                 choice through the decision manager's script table, and its
#                 second answer brings the letterbox in: the screenshot (third
#                 argument: the PNG pixel reader) shows black bars over the floor
#                 at the bottom, and the floor above them.
#   card          the demo run with "a" typed as SDL key events walks the player
#                 into the card box beside its start: the default profile saved
#                 records the box's card, not yet viewed; then Escape closes the
#                 card's pop-up and Return opens the collections screen, whose
#                 screenshot (third argument: the PNG pixel reader) shows the
#                 card's picture in the centre place.
#   help          started without "-Episode" like the menu run, the main menu's
#                 help option is clicked with SDL pointer events ("-Click") and
#                 the help screen brings in the overlay's tutorial pop-up; six
#                 clicks on its next button reach the last page (the collections
#                 topic): its screenshot (third argument: the PNG pixel reader)
#                 shows the page's red pictures, the back button blue and no
#                 next button.
#   pause         the demo run with Escape typed as SDL key events at frame 120:
#                 the pause screen comes up over the held room: its screenshot
#                 (third argument: the PNG pixel reader) shows the navy panel on
#                 the left and an entry's grey marker where the layout puts them,
#                 the room still on the right; a second run that types Escape
#                 again 200 frames later ends with the panel gone.
#   vparticles    the demo at quality 1 (no normal maps) and at quality 3, 320 x
#                 180, 150 frames each, beside the same runs on the demo data
#                 without the cached programs of the V-particles' default
#                 material (their quads then draw nothing): the V-particle column
#                 and fountain brighten the picture in front of the stack (third
#                 argument: the PNG pixel reader).
#   typing        the front end's name entry as a person types on a slow machine
#                 ("-TypeTimed", on the wall clock): twelve keys and Return 10 ms
#                 apart while every frame is held at 100 ms ("-SlowFrames") make
#                 the profile of exactly that name; a second run types "alpha"
#                 and Return with each key held 200 ms and makes "alpha" (no
#                 held key types twice).
#   x-typing      the same "alpha" typed through the X server as a person's
#                 keyboard does (xdotool on a display of the test's own, each key
#                 held 200 ms; one xdotool, so each release reaches the server
#                 after its press) makes the profile "alpha" in an 800 x 600
#                 window: the name takes the system's typed characters and no
#                 held key types twice.
#   hold          the demo run with Escape typed at frame 120 and again at 302
#                 (third argument: the PNG pixel reader): before the pause two
#                 pictures 10 frames apart differ in the room (rain, the wheel,
#                 lights); with the pause screen up two pictures 90 frames apart
#                 show the same room, changing only where the panel is; after
#                 the second Escape the room moves again.
#   game-hold     the continue run's walk into the circuit's terminal in the
#                 demo run (third argument: the PNG pixel reader): with the
#                 circuit's panel up two pictures 70 frames apart show the same
#                 room (no pixel brighter by more than 30 in r + g + b either
#                 way); after the board is solved and left the room moves again.
#   tap-pause     the demo run with Escape held 10 ms during 100 ms frames: the
#                 pause screen comes up (its navy panel on the screenshot; third
#                 argument: the PNG pixel reader).
#   episode-click started without "-Episode" like the menu run, one click
#                 (pressed and released within a frame, "-ClickTap") on the main
#                 menu's episode row starts the act.
#   ocr-<screen>  a screen read back as a player reads it: the program, at 1280 x
#                 720, brings the screen up (the front end's name entry, main
#                 menu, options hub, controls, display, audio, the help's first
#                 page; the act's pause screen; "act": the HUD's prompt at the
#                 examine box and the wheel's subtitle in one picture) and saves
#                 a screenshot, which is turned grey, inverted and scaled up
#                 twice (third argument: the PNG pixel reader; in the act only
#                 the panel, plate or bar the text stands on) and read with
#                 Tesseract: at least 80% of the words the packages' texts hold
#                 for that screen (fourth argument: the word lister) are read
#                 back exactly, case aside. "quit": the main menu's quit
#                 confirmation, its texts and its NO and YES read apart (each
#                 button's label must be read); "act-confirm" the same of the
#                 episode screen's question before an act is played again
#                 ("act-confirm-played": asked again after playing that act
#                 and quitting it to the main menu); under these questions the
#                 clicked entry's highlight draws no bar along the top edge. A
#                 screen with "-4x3" after its
#                 name is the same in an 800 x 600 window, where the 16:9 layout
#                 keeps its proportions and shows its x 160 to 1120 (the main
#                 menu also reads the logo, the act its first objective).
#                 "profiles-back": Escape on the profile screen opened from the
#                 options hub brings the hub back (its words are read);
#                 "graphics-notice": a first start without a settings file, the
#                 main menu's notice names the quality MEDIUM and does not say
#                 it was lowered; "quit-to-menu": the pause screen's QUIT TO
#                 MENU question, which asks about leaving the act.
#   display-bars  the display screen reached through the hub shows brightness
#                 and contrast at level 3 of 5 with both arrows (the PNG pixel
#                 reader); a click on brightness's right arrow lights it to 4,
#                 one on contrast's first step to 1, and the whole picture
#                 follows (brighter, flatter).
#   stats-fps     the demo run with F1 (debug mode) and 1 (the statistics window)
#                 typed as SDL key events: at two frames ("-FrameRates") the
#                 window's Fps row reads the same figure as the statistics
#                 text's two-second average beside it, and the text times the
#                 machine's frames, not the counted run's fixed 1/60 s; the
#                 picture that shows those figures (third argument: the PNG
#                 pixel reader) shows the window where its layout puts it,
#                 and once the HUD is up the window is drawn over the
#                 stealth icon (darkening it), not under it.
#   continue      run 1, from a configuration without profiles, makes the profile
#                 "rovan" and plays act 1 as a person does (-Hold walks the player,
#                 -Drag draws the circuit's wires): the card box's card taken,
#                 QUIT TO MAIN MENU; the act started again, the solved circuit
#                 writes the checkpoint, and EXIT GAME on the pause screen ends
#                 the program; the profile counts the seconds played in the act
#                 and LastProfile.xml carries the real time it was written. Run 2
#                 starts again over the same profiles: CONTINUE on the profile
#                 screen at once (the last profile is current and highlighted),
#                 the episode row, the act menu's CONTINUE: "-Report" finds the
#                 player within 5 cm of the checkpoint, the objectives as they
#                 were there and the circuit solved (the scripts' Solved table) (the act played again is
#                 saved under the same names as a fresh load gives it); the player,
#                 stepping back out of the circuit's reach and in again at once,
#                 does not open the solved circuit.
#   quit-held     the card taken, then QUIT TO MENU on the pause screen: the
#                 ended act's scene is let go whole, nothing says it is still held.
#   act-afresh    run 1 as the continue run's (the solved circuit's checkpoint
#                 saved, EXIT GAME); run 2: CONTINUE on the profile screen, the
#                 episode row, ACT 1 on the act menu and YES to the overwrite
#                 question: the act starts at its start place with its
#                 objectives fresh and the circuit unsolved ("-Report"), and
#                 the episode's save is gone (act 1's start is none).
#   terminal-<name> (circuit, beacon, keypad, hack, lights, nano, assembly)
#                 the player put 2.2 m from the terminal's box ("-Place") on
#                 each side a player can walk up from, "w" held into the box
#                 and let go: the terminal's game is open a second later, the
#                 player by the box ("-Report" names the game that runs); at
#                 four frames a second, "w" held against the box: the game
#                 opens with the player stopped at the box's face.
#   mouse-look    in the act, the pointer moved to the right through the X
#                 server (xdotool on a display of the test's own) in small
#                 steps until the follow camera ("-Report") turns (the act's
#                 opening shot over), then 600 pixels more, past where a free
#                 pointer leaves the window, and 3000 after those: the camera
#                 keeps turning over the last 3000, past 90 degrees.
#   click-after-act  the act left by QUIT TO MENU, one click on the episode row
#                 half a second after the main menu is back (its lamp green
#                 again, third argument the PNG pixel reader) starts the act
#                 again, at 60 frames a second and at 10.
#   display-list  the display screen's size list opened (Tesseract, third
#                 argument the PNG pixel reader): the head keeps the window's
#                 size in view and the list's one line reads it again below
#                 the head, over the quality's row, whose value the open list
#                 hides whole; a click on that line closes the list and the
#                 quality's value is read again.
#   pause-entries the pause screen's four entries read with Tesseract as the
#                 README writes them, case and all.
#   act-end       act 1 played to its end over two runs as a player resumes it:
#                 run 1 as the continue run's (the circuit's checkpoint, EXIT
#                 GAME); run 2: CONTINUE, the episode row, the act menu's
#                 CONTINUE, the player stood by the assembly terminal
#                 ("-Place"), walks in and drags the maze's piece out into the
#                 tray: act 1 ends, act 2 loads and the save holds act 2's
#                 start; EXIT GAME. Run 3 (CONTINUE the same way): "-Report"
#                 finds the player at the act's start, the circuit unsolved and
#                 the objectives fresh, and the objective notice (Tesseract,
#                 third argument the PNG pixel reader) reads act 2's title.
#   wheel-objective the demo run with I typed once the act's objective is up:
#                 "-Report" reads "Open the item wheel" unmet before and met
#                 (3) after, the card box's step still unmet.
#   lights-first-press the player walked into the ring of lights, OK on its
#                 intro card, and one click on STOP the first frame the card is
#                 gone (third argument the PNG pixel reader): the press counts
#                 (the lights stop and the result card comes up), whether the
#                 button goes down and up in separate frames or in one, with
#                 the frames round the card's close held 100 ms each, and with
#                 the pointer already resting on STOP (no motion before it).
#   prompt-reach  the demo run with the player put (-Place) 3.5 to 7 m from the
#                 examine box, beyond its reach, at 60, 8 and 4 frames a second,
#                 once also walked on: once the act's intro is over the
#                 screenshot (third argument: the PNG pixel reader) shows no
#                 prompt where the hud run finds it.
#   calm-restore  the player put beside the Skarnthrall, which charges and
#                 strikes; after the death the act restarts at its start, where
#                 no foe senses the player: at 8 and 4 frames a second the first
#                 pictures of the restored act that draw its HUD (once its room
#                 shows; third argument: the PNG pixel reader) show the stealth
#                 icon green, never the red or yellow of the foe's alarm before
#                 the death.
#   profile-continue  the profile screen opened from the options hub, the new
#                 profile highlighted (third argument the PNG pixel reader):
#                 CONTINUE, enabled, is drawn in BACK's solid blue, not faded
#                 over the room; at 60 frames a second and at 4.
#   pause-pointer the pointer moved onto the pause screen's panel, below its
#                 entries: its pixels there are its own white, not dimmed
#                 under the see-through panel; at 60 frames a second and at 4;
#                 over the collections screen too.
#   notice-load   a profile whose saved game holds act 2's start: CONTINUE,
#                 the episode row and the act menu's CONTINUE; every picture
#                 that shows the load screen (third argument the PNG pixel
#                 reader) shows its plain colour where the objective notice
#                 stands, and once the room shows, the notice reads act 2's
#                 objective (Tesseract); at 60 frames a second and at 4.
#   drawn-click   four frames a second (the clock at 250 ms a frame and each
#                 frame held 250 ms), driven through the X server with xdotool
#                 and watched on the screen as a player does (a display of its
#                 own): Escape in the act, and a click at the right end of the
#                 RESUME row as soon as RESUME is drawn resumes; Escape, and a
#                 click on QUIT TO MENU as soon as it is drawn brings its
#                 question; YES, and a click on EPISODE 2 as soon as the main
#                 menu draws it (no motion between the pointer's move and the
#                 press) opens the act.
#   skarnmite-stand the player walks from the act's start up to 1.75 m before
#                 the Skarnmite and stands: twenty pictures 0.5 s apart over 10 s
#                 (third argument: the PNG pixel reader) show it reared, its
#                 drawn top well above where it lies crouched, and the stealth
#                 icon red.
#   episode-act-menu started with "-Episode 1" and no profile, QUIT TO MENU:
#                 the episode row starts act 1 at once (the run has reached act
#                 1 alone and saved no game), no act menu offering acts 2 and 3.
#   skarnmite-seen the player put 2.45 m before the Skarnmite (out of its
#                 sight), turned so that it stands beside the body on the
#                 picture, walks up to 1.5 m before it and stands (third
#                 argument: the PNG pixel reader): standing there, a thousand
#                 pixels round it show its own olive green (nothing
#                 see-through washes it out) and it has reared; once its
#                 guard delay has run out it stays reared, its drawn top where
#                 it stood as it reared. Calm, its shell is drawn.
#   resume-look   driven through the X server as mouse-look is, the player put
#                 a metre before the gold pillar: Escape as soon as the act
#                 shows and RESUME clicked as soon as it is drawn; once the
#                 camera follows the mouse, 1920 pixels of motion turn it some
#                 degrees; Escape, RESUME as soon as it is drawn, and the same
#                 motion a moment after the panel has gone (from RESUME, far
#                 past where a free pointer leaves the window) turns it at
#                 least half as much; at 60 frames a second and at 4.
#   camera-walk-back the player walks back toward the camera ("s") from the
#                 nano's and the keypad's checkpoints ("-Place") and from the
#                 act's start toward the front wall, at 4, 8 and 60 frames a
#                 second, then stands 10 s: "-Report" finds the camera back
#                 within 0.3 m of its height at the start and at least 2.5 m
#                 from the player, and the picture (third argument the PNG
#                 pixel reader, quality 0) looks across the room, not down
#                 onto its floor: the dark beyond the room at its top.
#   box-walk-into the player put 2.2 m from the dark-blue crate (met by its
#                 corner, as when walking past it), the red crate (the loose
#                 1 m boxes fallen from the stack) and the keypad terminal's
#                 box, "w" held into it until 3 s after it is reached, at 4
#                 and at 60 frames a second: every "-Report" on the way finds
#                 the player's feet on the floor, the follow camera above the
#                 player's waist, and the body stopped at the box's face, never
#                 in it nor on its top (the ledge is climb-ledge's).
#   climb-ledge   the player put 1.5 m before the ledge by the left wall
#                 (1 m high, its face at x 6.8), facing it, at 4 and at 60
#                 frames a second: "w" held into it until 3 s after it is
#                 reached leaves the feet on the floor, stopped at the face,
#                 with the climb prompt up ("-Report"'s "Hud: climb 1"); the
#                 interact key ("q") then puts the player on its top, 1 m up
#                 and about 1 m further in, the prompt gone; walking back
#                 ("s") off the top brings it down onto the floor and away.
#   act-end-panel-maze, act-end-panel-circuit  act 1 played to its end over
#                 two runs (third argument the PNG pixel reader): run 1 solves
#                 the other game (its checkpoint) and leaves by EXIT GAME; run 2
#                 CONTINUEs, walks into the last game's terminal and solves it:
#                 its result panel reads "Success" (Tesseract) just after and
#                 three seconds later, and stays until its OK; act 2 follows,
#                 where Escape and RESUME twice bring back no panel of act 1
#                 (no "Success" read), and "-Report" finds no pop-up open or
#                 drawn before or after a click in the middle of the screen.
#   intro-after-quit the circuit's terminal walked into, OK on its intro
#                 panel, Escape over the board and QUIT TO MENU; the act
#                 started again from the episode row and the same terminal
#                 walked into: its intro panel is up (Tesseract reads it).
#   pointer-hotspot the pointer put on the screen before a fresh start (an X
#                 server of the test's own, xdotool) and never moved: the
#                 first picture of the profile screen shows its square with
#                 its middle there; on the display screen's open QUALITY list
#                 the pointer moved to the middle of HIGH's lowest 4 pixels
#                 is drawn with its square's middle there, watched on the
#                 screen, and a click there chooses HIGH, not the line
#                 below; at 60 frames a second and at 4.
#   controls-list the controls screen's INVERT X box clicked: its list opens
#                 below the box, which still reads OFF (Tesseract, third
#                 argument the PNG pixel reader); a click beside the open
#                 list closes it and the profile keeps the inversion off.
#   beacon-panel  the player walked into the beacon's terminal, OK on its
#                 intro card: in play the scope's screen, in front of the
#                 player's head and the lit floor, is its own dark colour
#                 everywhere but on the traces and the danger lines (third
#                 argument: the PNG pixel reader); nothing of the room shows.
#   hud-first     an act's first frames, a picture a frame (third argument:
#                 the PNG pixel reader): the first picture with the stealth
#                 icon, the prompt or the objective notice comes after the
#                 first that shows the room, on a "-Act 2" start at 60 and at
#                 4 frames a second and on CONTINUE from the profile screen.
#   walk-past-<t>  walks past the terminal's box along its free sides, 0.3 m
#                 (and on one side 0.8 m) between the body and the box, and the
#                 lights' also through the 1.3 m gap to the gold pillar (the
#                 nano's through its gap to the same pillar), each from a place
#                 of its own ("-PlaceAt", the camera snapped behind): no game
#                 opens ("-Report" after each walk); then the player put where
#                 a game leaves it, against the box facing it, stands a moment
#                 and holds "w": the terminal's game opens. At 60 and at 4
#                 frames a second. walk-past-lights also loses a round (the
#                 lights-first-press miss), closes the result panel with its OK
#                 and holds "w" from where it stands: the game opens again.
#   button-corners a click 3 pixels inside a corner of each square button is
#                 taken, driven through the X server with xdotool: on a first
#                 start the name entry's OK (the name typed), the main menu's
#                 graphics notice's OK, then in the act QUIT TO MENU's question
#                 answered NO at each of its four corners and YES; at 60 frames
#                 a second and at 4, in the 1280 x 720 window and made 800 x
#                 600 by the player; the one-time buttons take a different
#                 corner in each of the four runs.
#   line-skip     "-Episode 1 -Act 2": E pressed (xdotool) as soon as the act's
#                 spoken line is drawn takes the line off the screen within a
#                 second at 60 frames a second, and at 4 within 2 s of the wall
#                 clock (its four frames on a loaded machine).
#   overlay-over-hud the debug overlay's statistics window ("{F1}1") over the
#                 HUD: the stealth icon and the examine prompt under the
#                 window are dimmed by it, not drawn over it at full
#                 brightness (third argument: the PNG pixel reader).
#   beacon-held-win  the beacon tuned by its knobs (the target read from
#                 "-Report"), the right knob's drag held on past the win with
#                 the pointer where the result panel's OK opens: "Success"
#                 (Tesseract, third argument the PNG pixel reader) is still up
#                 3 s after the win and 3 s after the release.
#   beacon-pause-scope  the pause screen over the beacon in play: right of the
#                 panel the scope's screen keeps its own colour (nothing of the
#                 room or its text shows) and its traces stand still, at 60
#                 and at 4 frames a second (third argument: the PNG pixel reader).
#   pause-words   RESUME and QUIT TO MENU's YES on the pause screen, a picture
#                 a frame or two (third argument: the PNG pixel reader): no
#                 picture shows the entries' words without the whole panel
#                 under them (the panel fading, or black on the way to the
#                 menu), at 60 and at 4 frames a second.
#   camera-put-back the player put beyond the room's left side ("-PlaceAt"
#                 after the act's opening) falls until the fall puts it back
#                 where it stood, at 16 and at 120 ms a frame: "-Report"
#                 every 0.25 s finds the camera back at its standing height
#                 (within 0.3 m of where it stood before) and at least 2.5 m
#                 from the player within 3 s of the put-back, and still there.
#   walk-front-edge placed at x 2.5 and at x -2, z -0.5, "s" held to the
#                 room's open front and then "w" held 8 s (game time) while
#                 the camera stands where it swung: between any two reports a
#                 quarter second apart the body moves at most 0.85 m (the walk
#                 is 3 m/s), its feet stay on the floor and it stays inside the
#                 room. At 60 frames a second and at 120 ms a frame.
#   walk-walls    "w" held 8 s along each side wall, pressed into it, and on
#                 into the front right corner and the corner of the left wall
#                 and the ledge, and along the open front into its two
#                 corners: the same bounds, at 60 frames a second and at 120
#                 ms a frame.
#   nano-again    the player put by the gold pillar after the act's opening
#                 ("-PlaceAt -3.2 13 90") walks into the nano's box; its
#                 intro's OK, two turns of the catalyst ring bring a catalyst
#                 onto the bomb and the fail card comes up; its OK closes it,
#                 and the camera swings round the pillar behind the player
#                 while it stands; then "w" held 3 s opens the nano again.
#                 At 60 frames a second and at 120 ms a frame.
#   camera-ledge  the player climbs the ledge, is put on its top 0.2 m from
#                 its face toward the room, facing the room with the camera
#                 behind (beyond the left wall, looking over it), and walks
#                 off the face with "w" held 0.6 s, then stands: from 3 s of
#                 game time after the key on, every "-Report" (a quarter second
#                 apart) finds the lines from the camera to the player's chest
#                 and knees clear of the ledge and the left wall (the ledge hid
#                 the knees for good). At 60 frames a second and at 120 ms a
#                 frame.
#   walk-start    from standing, facing the way: "w" held carries the body at
#                 least 0.15 m in its first 0.25 s, 0.6 m in 0.5 s and 2 m in
#                 1 s (the docs' figures: 0.25, 0.9 and 2.4 m), it walks at
#                 least 2.6 m/s over the quarter second after 0.5 s and never
#                 faster than the walk; a 0.25 s tap moves it at least 0.3 m;
#                 "s" held 1 s turns the body and walks it back along its
#                 line (at least 0.8 m, at most 0.3 m aside). At 60
#                 frames a second and at 120 ms a frame.
#   opening-terminal the ring of lights walked into from the act's start
#                 while the opening's black still stands (its game up before
#                 the fade's first second is over): the intro panel shows over
#                 the room, not over black (third argument: the PNG pixel
#                 reader; the room beside the panel on both sides). At 60
#                 frames a second and at 120 ms a frame; at 60 also a lost
#                 round closed by its OK: the opening goes on and ends with the
#                 objective notice.
# Usage: starwake_test.sh <case> <starwake> [<ovdemo> | <png pixel reader (hud)>] [<word lister (ocr)>]
set -u
case_name=$1
starwake=$2
ovdemo=${3:-}

tmp=$(mktemp -d)
pid=""
xvfbs=""
trap 'kill $pid $xvfbs 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/config/Starwake" "$tmp/data/Data/Common/VelaTool/MainMenu" "$tmp/empty"
touch "$tmp/data/Data/Common/VelaTool/MainMenu/MainMenu.dat"
# The settings file of a window of <width> x <height> [at the graphics quality <quality>].
window_size() {
    {
        printf '<Starwake_Settings>\n    <m_uiWidth>%s</m_uiWidth>\n    <m_uiHeight>%s</m_uiHeight>\n' "$1" "$2"
        [ $# -lt 3 ] || printf '    <m_uiGraphicsQuality>%s</m_uiGraphicsQuality>\n' "$3"
        printf '</Starwake_Settings>\n'
    } >"$tmp/config/Starwake/settings.xml"
}
# 1280 x 720 is the program's default; another size shows that the file was read.
window_size 1024 576
export XDG_CONFIG_HOME="$tmp/config"
unset STARWAKE_SERVICE_HOST

fail() {
    echo "FAIL: $*"
    echo "--- stdout"; cat "$tmp/out" 2>/dev/null
    echo "--- stderr"; cat "$tmp/err" 2>/dev/null
    exit 1
}

# A settings file for a 320 x 180 window at the graphics quality $1.
quality_settings() { window_size 320 180 "$1"; }

expect_status() {
    [ "$1" -eq "$2" ] || fail "exit status $1, expected $2"
    head -n 1 "$tmp/out" | grep -q '^Build ID: ' || fail "the build id is not the first line"
}

# Whether the pixel ("r g b") is the HUD prompt's blue, 0xFF2060E0. The 1024 x
# 576 window shows the 1280 x 720 layout at 0.8: the blue prompt's quad (560,
# 560, 160 x 60 layout pixels) has its middle at (512, 472).
near_prompt_blue() {
    echo "$1" | awk '{ d = 0; split("32 96 224", b, " ");
                       for (i = 1; i <= 3; i++) { e = $i - b[i]; if (e < 0) e = -e; if (e > d) d = e }
                       exit !(NF == 3 && d <= 3) }'
}

# The demo circuit's two wires in the 1024 x 576 window, for -Drag: each pair
# of wire ends along its row, cell by cell (28.8 pixels), as "$blue" and "$red".
circuit_wires() {
    blue="" red=""
    for i in 0 1 2 3 4 5 6 7 8 9; do
        blue="$blue>$((405 + i * 288 / 10)),263"
        red="$red>$((405 + i * 288 / 10)),350"
    done
}

# The continue runs' first play (after circuit_wires): a new profile, the card
# taken, the act quit and started again, the circuit solved (its checkpoint)
# and EXIT GAME; further switches (a report) follow. The walk right turns the
# camera after the player (across the view it follows), which leaves "w"
# leading to the circuit's terminal ("d" held 170 to 180 frames does: after
# fewer "w" passes the box on its far side, after more on the room's front).
play_to_circuit_checkpoint() {
    esc=$(printf '\033')
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -ClickTap -Click 900 "296,183" \
        -Hold 1240 "a*60 .*10 $esc*2 .*40 $esc*2" -Drag 1450 "224,206 728,380" -Drag 1700 "296,183" \
        -Hold 2040 "a*60 .*32 d*174 w*225" -Drag 2430 "730,380" -Drag 2490 "${blue#>} ${red#>}" -Drag 2600 "730,380" \
        -Hold 2650 "$esc*2" -Drag 2730 "195,239 728,380" \
        "$@" -Frames 3000 >"$tmp/out" 2>"$tmp/err"
}

# The assembly maze's way out, in the 1024 x 576 window (0.8 of the layout),
# as -Drag's points 5 layout units apart; angles clockwise from straight up
# round the maze's centre (640, 360): out of the middle ring at 315, round
# each band to the next open section, and into the tray at 68 (ring radii 50,
# 114, 180 and 247; bands walked at 82, 147 and 213.5).
maze_way() {
    awk -v s=0.8 'function pt(th, rho) { a = th * pi / 180
        return sprintf("%d,%d", int((640 + rho * sin(a)) * s + 0.5), int((360 - rho * cos(a)) * s + 0.5)) }
    BEGIN { pi = atan2(0, -1); way = pt(0, 0)
        n = split("r 315 0 82|a 82 315 427.5|r 67.5 82 147|a 147 67.5 11.25|r 11.25 147 213.5|" \
            "a 213.5 11.25 -11.25|r 348.75 213.5 147|a 147 348.75 326.25|r 326.25 147 213.5|" \
            "a 213.5 326.25 303.75|r 303.75 213.5 147|a 147 303.75 236.25|r 236.25 147 213.5|" \
            "a 213.5 236.25 146.25|r 146.25 213.5 147|a 147 146.25 202.5|r 202.5 147 82|a 82 202.5 112.5|" \
            "r 112.5 82 147|a 147 112.5 123.75|r 123.75 147 213.5|a 213.5 123.75 68|r 68 213.5 228", legs, "|")
        for (i = 1; i <= n; i++) { split(legs[i], l, " ")
            d = l[4] > l[3] ? l[4] - l[3] : l[3] - l[4]
            k = int((l[1] == "r" ? d : d * pi / 180 * l[2]) / 5); if (k < 1) k = 1
            for (j = 1; j <= k; j++)
                way = way ">" (l[1] == "r" ? pt(l[2], l[3] + (l[4] - l[3]) * j / k) : pt(l[3] + (l[4] - l[3]) * j / k, l[2])) }
        print way }'
}

# The profile "rovan" ($profiles its folder), current at the start, that has
# reached act 2 of each episode given.
profile_at_act2() {
    profiles="$tmp/config/Starwake/Profiles/rovan_Profile"
    mkdir -p "$profiles"
    printf '<Starwake_LastProfile>\n    <Name>rovan</Name>\n</Starwake_LastProfile>\n' \
        >"$tmp/config/Starwake/LastProfile.xml"
    {
        printf '<Starwake_Profile>\n<Name><Type>STRING</Type><Value>rovan</Value></Name>\n'
        for episode in "$@"; do
            printf '<EPISODE_%s><Type>INT</Type><Value>2</Value>' "$episode"
            printf '<ACT_1_TIME><Type>INT</Type><Value>0</Value></ACT_1_TIME></EPISODE_%s>\n' "$episode"
        done
        printf '</Starwake_Profile>\n'
    } >"$profiles/rovan_Profile.xml"
}

# An X server of the run's own, its screen <width>x<height>: on a server shared
# by runs in parallel their windows lie on each other, and SDL warps the one
# pointer when a game takes the mouse or gives it back, which another run's
# window reads as a player's pointer (a menu entry hovered, a dragged piece
# moved).
own_display() {
    rm -f "$tmp/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb-err" &
    xvfbs="$xvfbs $!"
    i=0
    while [ $i -lt 300 ] && ! grep -q '[0-9]' "$tmp/display" 2>/dev/null; do sleep 0.1; i=$((i + 1)); done
    grep -q '[0-9]' "$tmp/display" || fail "Xvfb did not start: $(cat "$tmp/xvfb-err")"
    export DISPLAY=":$(head -n 1 "$tmp/display")"
}
# For a run driven through the X server with xdotool: an X server of its own
# (its screen <width>x<height>) and an 800 x 600 window.
xdotool_display() {
    for tool in Xvfb xdotool; do
        command -v $tool >/dev/null 2>&1 || fail "$tool is not installed (tools/install-deps.sh installs it)"
    done
    own_display "$1"
    window_size 800 600
}
# Once the program started in the background ($pid, "-Announce <n>") has
# presented frame n: its window ($window) takes the focus, the pointer at
# (400, 300) of it.
focus_at_frame() {
    i=0
    # The background program opens its output itself, maybe after the first look.
    while [ $i -lt 6000 ] && kill -0 $pid 2>/dev/null && ! grep -aq "^Frame $1 presented" "$tmp/out" 2>/dev/null; do
        sleep 0.1
        i=$((i + 1))
    done
    grep -aq "^Frame $1 presented" "$tmp/out" ||
        fail "frame $1 was not presented ($(kill -0 $pid 2>/dev/null && echo running || echo ended): $(tail -n 3 "$tmp/err" | tr '\n' ' '))"
    window=$(xdotool search --pid $pid --name Starwake | head -n 1)
    [ -n "$window" ] || fail "no Starwake window on $DISPLAY"
    xdotool windowfocus $window mousemove --window $window 400 300
}
# Ends the program started in the background ($pid) as the window manager
# does; it must exit with status 0 (<what> names the run in the failure).
stop_background() {
    kill -TERM $pid
    wait $pid
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "$1: exit status $status"
}
# For the runs that report every 5 frames ("-Report"): the follow camera's
# bearing round the player, unwrapped, in whole degrees turned (either way)
# over the camera reports after the first $1, up to the $2-th when given.
turned() {
    grep -a '^Player: \|^Camera: ' "$tmp/out" | awk -v skip="$1" -v last_report="${2:-0}" '
        /^Player: / { px = $2; pz = $4 }
        /^Camera: / {
            b = atan2($2 - px, $4 - pz) * 180 / 3.14159265
            if (n++ > skip && (last_report == 0 || n <= last_report)) {
                d = b - last; while (d > 180) d -= 360; while (d < -180) d += 360; sum += d
            }
            last = b
        }
        END { if (sum < 0) sum = -sum; printf "%d", sum }'
}
cameras() { grep -ac '^Camera: ' "$tmp/out"; }
# While the act's opening shot runs (seconds on a loaded machine) the pointer
# is free and turns nothing: steps of 2 pixels (the pointer stays in the
# window for 200) until the camera turns.
until_the_mouse_turns_the_camera() {
    i=0
    while [ "$(turned 0)" -lt 5 ]; do
        [ $i -lt 200 ] || fail "the camera never turned with the mouse"
        xdotool mousemove_relative -- 2 0 sleep 0.3
        i=$((i + 1))
    done
}
# <seconds> <x> <y> <width> <height> <count>|none <test>: the rectangle of the
# window ($window, its origin $X, $Y) watched on the screen until that many of
# its pixels pass the test (or none).
seen() {
    s=$1 x=$2 y=$3 w=$4 h=$5
    shift 5
    python3 "$(dirname "$0")/starwake_x_watch.py" "$s" $((X + x)) $((Y + y)) "$w" "$h" "$@" >"$tmp/seen" ||
        { echo "($(cat "$tmp/seen"))" >>"$tmp/out"; return 1; }
}
# In the 1024 x 576 window: the pause screen's entries' letters, white (a text
# stroke's many pixels; the rain is bluer and thinner), and its panel's navy
# right of the entries, clear of every text (<seconds> <count>|none).
letters='r > 225 and g > 225 and b > 225 and abs(r - b) < 20'
pause_panel() { seen "$1" 470 200 4 4 "$2" 'b > r + 30 and b > g + 20 and r < 60'; }
# Escape until the pause screen draws RESUME (a key may come before the act takes it).
pause_until_resume_drawn() {
    tries=0
    while :; do
        xdotool key Escape
        if seen 4 153 133 72 18 60 "$letters"; then break; fi
        tries=$((tries + 1))
        [ $tries -lt 40 ] || fail "Escape never brought the pause screen"
    done
}
# "<picture> <left,top,width,height>" (with $pixel the PNG pixel reader): the
# letters and digits Tesseract reads there as one line, upper case ("1280 x
# 720" may be read with or without its spaces).
read_line() {
    # shellcheck disable=SC2046
    "$pixel" -ocr "$1" 2 "$tmp/read.pgm" $(echo "$2" | tr ',' ' ') || fail "the screenshot was not read"
    OMP_THREAD_LIMIT=1 tesseract "$tmp/read.pgm" "$tmp/read" --psm 7 >/dev/null 2>&1 ||
        fail "tesseract did not read the picture"
    tr '[:lower:]' '[:upper:]' <"$tmp/read.txt" | tr -cd 'A-Z0-9'
}
case "$case_name" in
no-display | start-fails | installation | build-id | x-typing | mouse-look | drawn-click | resume-look) ;;
pointer-hotspot) ;;
*) if [ -n "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then own_display 1920x1200; fi ;;
esac

case "$case_name" in
windowed)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    STARWAKE_DATA_FOLDER="$tmp/data" "$starwake" -windowed >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    # Wait for the window (up to 60 s). Without xwininfo and xprop, the settings file being
    # written back shows that the layer (and SDL's signal handling) is up.
    opened=""
    i=0
    while [ $i -lt 600 ]; do
        kill -0 $pid 2>/dev/null || break
        if command -v xwininfo >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1; then
            # Only this program's window: other runs may share the display.
            line=$(xwininfo -root -tree 2>/dev/null | grep '"Starwake": ("starwake"' | while read -r id rest; do
                xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" && echo "$id $rest"
            done | head -n 1)
            if [ -n "$line" ]; then
                opened=$line
                break
            fi
        elif grep -q 'Orvane Xml' "$tmp/config/Starwake/settings.xml" 2>/dev/null; then
            opened="(settings written back; xwininfo or xprop not installed, size not checked)"
            sleep 2
            break
        fi
        sleep 0.1
        i=$((i + 1))
    done
    [ -n "$opened" ] || { kill -KILL $pid 2>/dev/null; fail "no window opened"; }
    echo "window: $opened"
    if command -v xwininfo >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1; then
        echo "$opened" | grep -q ' 1024x576+' || { kill -KILL $pid; fail "window size is not 1024x576"; }
    fi
    # Frames keep running until the close request.
    sleep 1
    kill -0 $pid 2>/dev/null || fail "the program ended before it was asked to"
    kill -TERM $pid
    wait $pid
    expect_status $? 0
    ;;
installation)
    SDL_VIDEODRIVER=dummy STARWAKE_DATA_FOLDER="$tmp/empty" "$starwake" -windowed >"$tmp/out" 2>"$tmp/err"
    expect_status $? 1
    grep -q '^An installation error has occurred\.$' "$tmp/err" || fail "no installation alert"
    grep -q '^Please re-install the game using the current versions of the installers from the ORV website\.$' \
        "$tmp/err" || fail "no installation alert text"
    grep -q "^No current data installation in $tmp/empty/ .*Set STARWAKE_DATA_FOLDER to the folder that holds Data/" \
        "$tmp/err" || fail "the folder looked in and the variable are not named"
    ;;
start-fails)
    SDL_VIDEODRIVER=dummy STARWAKE_DATA_FOLDER="$tmp/data" "$starwake" -windowed >"$tmp/out" 2>"$tmp/err"
    expect_status $? 1
    grep -q '^CocoaGame_CreateOpenGLContext: unable to create GL context\.$' "$tmp/err" || fail "no GL message"
    grep -q '^The game could not start\.$' "$tmp/err" || fail "no start alert"
    if grep -q 'failed assertion' "$tmp/err"; then fail "the shell used the layer after the failed start"; fi
    ;;
build-id)
    SDL_VIDEODRIVER=dummy STARWAKE_DATA_FOLDER="$tmp/data" "$starwake" -ShowBuildId >"$tmp/out" 2>"$tmp/err"
    expect_status $? 1
    grep -q '^Information$' "$tmp/err" || fail "no information alert"
    grep -q '^Build ID: ' "$tmp/err" || fail "no build id in the alert"
    ;;
no-display)
    # A blind run would never end: the time limit turns that into a failure.
    for driver in "" no-such-driver; do
        env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER="$driver" STARWAKE_DATA_FOLDER="$tmp/data" \
            timeout 10 "$starwake" -windowed >"$tmp/out" 2>"$tmp/err"
        status=$?
        [ $status -ne 124 ] || fail "driver '$driver': still running after 10 s"
        expect_status $status 1
        [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "driver '$driver': not one line"
        grep -q '^CocoaGame_Init: .*DISPLAY.*xvfb-run' "$tmp/err" || fail "driver '$driver': no reason"
    done
    ;;
demo)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    shot="$tmp/demo.png"
    "$starwake" -Episode 1 -windowed -Frames 360 -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q "^Screenshot: $shot\$" "$tmp/out" || fail "the screenshot's path was not printed"
    [ "$(head -c 4 "$shot" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "no PNG file"
    # A stored PNG holds its pixels as they are: a picture of one colour has few
    # distinct byte values.
    values=$(od -An -v -tu1 "$shot" | tr -s ' ' '\n' | sort -u | wc -l)
    [ "$values" -gt 64 ] || fail "the picture is (nearly) one colour: $values byte values"
    if grep -q 'COULD NOT OPEN: Data/ShaderCache' "$tmp/out" "$tmp/err"; then fail "a cache program is missing"; fi
    for sound in Demo_Hum Demo_Chime; do
        [ "$(head -c 4 "$(dirname "$starwake")/../Data/Episode_1/Audio/$sound.wav" | od -An -c | tr -d ' ')" = "RIFF" ] ||
            fail "no sound file $sound.wav in the demo data"
    done
    if grep -q 'COULD NOT OPEN: Data/Episode_1/Audio' "$tmp/out" "$tmp/err"; then fail "a sound did not open"; fi
    ;;
no-audio)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    ALSOFT_DRIVERS=no-such-driver "$starwake" -Episode 1 -windowed -Frames 30 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    [ "$(grep -c 'sound is off' "$tmp/err")" -eq 1 ] || fail "not one message about the sound"
    ;;
same-picture)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    for run in 1 2; do
        mkdir -p "$tmp/front$run/Starwake"
        cp "$tmp/config/Starwake/settings.xml" "$tmp/front$run/Starwake/"
    done
    for run in 1 2; do
        "$starwake" -Episode 1 -windowed -Frames 90 -Screenshot "$tmp/shot$run.png" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
    done
    cmp -s "$tmp/shot1.png" "$tmp/shot2.png" || fail "the two runs saved different pictures"
    # The front end's workspace, sound bank and screens go through the loader;
    # how fast its thread runs must not move the cursor's blink in the picture.
    for run in 1 2; do
        XDG_CONFIG_HOME="$tmp/front$run" "$starwake" -windowed -Frames 450 -Screenshot "$tmp/front$run.png" \
            >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
    done
    cmp -s "$tmp/front1.png" "$tmp/front2.png" || fail "the two front-end runs saved different pictures"
    ;;
data-folder)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    [ -n "$ovdemo" ] || fail "needs the ovdemo program"
    "$ovdemo" "$tmp/demo" >"$tmp/out" 2>"$tmp/err" || fail "ovdemo failed"
    STARWAKE_DATA_FOLDER="$tmp/demo" "$starwake" -Episode 1 -windowed -Frames 10 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q '^Act: first frame presented' "$tmp/out" || fail "the act was not shown"
    ;;
first-start)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    rm -f "$tmp/config/Starwake/settings.xml"
    "$starwake" -Episode 1 -windowed -Frames 5 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    if grep -q 'COULD NOT OPEN' "$tmp/out" "$tmp/err"; then fail "a message about the missing file"; fi
    if grep -q 'settings' "$tmp/out" "$tmp/err"; then fail "a message about the settings"; fi
    grep -q '<m_uiWidth>' "$tmp/config/Starwake/settings.xml" || fail "no settings written"
    ;;
quiet-start)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    for quality in 0 1 2 3; do
        rm -rf "$tmp/config/Starwake/Profiles"
        quality_settings "$quality"
        "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -Frames 700 >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        [ -f "$tmp/config/Starwake/Profiles/rovan_Profile/rovan_Profile.xml" ] ||
            fail "quality $quality: the front end did not reach the main menu"
        if grep -q 'COULD NOT OPEN' "$tmp/out" "$tmp/err"; then fail "quality $quality: the front end"; fi
        "$starwake" -Episode 1 -windowed -Frames 120 >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep -q '^Act: first frame presented' "$tmp/out" || fail "quality $quality: the act was not shown"
        if grep -q 'COULD NOT OPEN' "$tmp/out" "$tmp/err"; then fail "quality $quality: the act"; fi
    done
    ;;
missing-act)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    "$starwake" -Episode 1 -Act 4 -windowed -Frames 5 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q '^Episode 1 has no act 4 (no workspace Data/Episode_1/Workspace/Episode1_Act4.rur); starting act 1\.$' \
        "$tmp/out" || fail "no message about act 4"
    grep -q '^Act: first frame presented' "$tmp/out" || fail "act 1 was not shown"
    "$starwake" -Episode 2 -windowed -Frames 5 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q '^Episode 2 is not installed (no workspace Data/Episode_2/Workspace/Episode2_Act1.rur)' "$tmp/out" ||
        fail "no message about episode 2"
    ;;
choice)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    shot="$tmp/choice.png"
    # Q at frame 380, then keys that do nothing while the choice opens, then 2.
    keys="q$(printf 'x%.0s' $(seq 1 40))2"
    "$starwake" -Episode 1 -windowed -Frames 600 -Type 380 "$keys" -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    for at in "100 565" "900 565"; do
        rgb=$("$pixel" "$shot" $at) || fail "the screenshot was not read"
        echo "$rgb" | awk '{ exit !(NF == 3 && $1 + $2 + $3 < 30) }' || fail "at $at: $rgb, not the letterbox's black"
    done
    rgb=$("$pixel" "$shot" 100 400) || fail "the screenshot was not read"
    echo "$rgb" | awk '{ exit !(NF == 3 && $1 > 100) }' || fail "the floor above the bars at 100 400: $rgb"
    ;;
inventory)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    shot="$tmp/inventory.png"
    "$starwake" -Episode 1 -windowed -Frames 360 -Type 120 i -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # The 1024 x 576 window shows the 1280 x 720 layout at 0.8; each slot's quad
    # is 134 layout pixels wide around its centre: a point 50 left of each centre.
    for at in "374 194" "577 194" "374 370" "577 370"; do
        rgb=$("$pixel" "$shot" $at) || fail "the screenshot was not read"
        echo "$rgb" | awk '{ exit !(NF == 3 && $3 > $1 + 10 && $3 > $2 + 5) }' ||
            fail "at $at: $rgb, not a slot's blue"
    done
    rgb=$("$pixel" "$shot" 900 450) || fail "the screenshot was not read"
    echo "$rgb" | awk '{ exit !(NF == 3 && $1 > $3) }' || fail "the floor beside the wheel at 900 450: $rgb"
    # The name's line (layout y 560) and the description's (y 600), each read
    # on its own: no item is held, and that is said once.
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    read_line() {
        "$pixel" -ocr "$shot" 3 "$tmp/line.pgm" 340 "$1" 300 30 || fail "the screenshot was not prepared for reading"
        tesseract "$tmp/line.pgm" - --psm 6 2>/dev/null | tr '\n' ' '
    }
    name=$(read_line 445)
    echo "$name" | grep -qi "no item selected" || fail "the name's line reads \"$name\", not \"No item selected\""
    description=$(read_line 477)
    if echo "$description" | grep -qi "selected"; then
        fail "the description's line reads \"$description\": the wheel says it twice"
    fi
    ;;
hud)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    shot="$tmp/hud.png"
    "$starwake" -Episode 1 -windowed -Frames 360 -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # The 1024 x 576 window shows the 1280 x 720 layout at 0.8: the blue prompt's
    # quad (560, 560, 160 x 60 layout pixels) has its middle at (512, 472), and
    # its colour is the package's 0xFF2060E0.
    at=$("$pixel" "$shot" 512 472) || fail "the screenshot was not read"
    near_prompt_blue "$at" || fail "under the prompt: $at, not the prompt's blue (32 96 224)"
    mirrored=$("$pixel" "$shot" 512 103) || fail "the screenshot was not read"
    if near_prompt_blue "$mirrored"; then fail "the prompt is upside down"; fi
    ;;
subtitle)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    shot="$tmp/subtitle.png"
    # The line is said 4.5 s into the act, for its speech's 2.5 s: frame 360 is
    # 1.5 s into it.
    "$starwake" -Episode 1 -windowed -Frames 360 -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # The 1024 x 576 window shows the 1280 x 720 layout at 0.8: the text starts at
    # (250, 640) in glyphs of 12 x 16 layout pixels (advance 14), so the first
    # glyph's middle is at (205, 518) and the gap after it at (210, 518); the
    # panel's backing reaches from y 624 to 688, so (205, 490) is above it.
    at=$("$pixel" "$shot" 205 518) || fail "the screenshot was not read"
    echo "$at" | awk '{ exit !(NF == 3 && $1 >= 240 && $2 >= 240 && $3 >= 240) }' ||
        fail "the subtitle's first letter: $at, not white"
    gap=$("$pixel" "$shot" 210 518) || fail "the screenshot was not read"
    echo "$gap" | awk '{ exit !(NF == 3 && $1 + $2 + $3 < 300) }' || fail "between the letters: $gap, not the dark panel"
    above=$("$pixel" "$shot" 205 490) || fail "the screenshot was not read"
    echo "$above" | awk '{ exit !(NF == 3 && $1 + $2 + $3 >= 300) }' || fail "above the panel: $above, dark"
    # Frame 450, after the speech, and frame 620, one turn of the wheel later
    # (it turns every 4 s): the line has gone with the panel and stays gone.
    for frames in 450 620; do
        late="$tmp/subtitle-$frames.png"
        "$starwake" -Episode 1 -windowed -Frames $frames -Screenshot "$late" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        gone=$("$pixel" "$late" 210 518) || fail "the screenshot was not read"
        echo "$gone" | awk '{ exit !(NF == 3 && $1 + $2 + $3 >= 300) }' ||
            fail "frame $frames, after the speech: $gone, the panel stays"
    done
    ;;
subtitle-load)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    shot="$tmp/load.png"
    # The episode row's middle at 0.8 as the episode-click run; 30 frames later
    # the load screen stands over the act that has started under it.
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -ClickTap -Click 900 "296,183" -Frames 930 \
        -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q "^Act: first frame presented" "$tmp/out" || fail "the click did not start the act"
    plain() { echo "$1" | awk '{ exit !(NF == 3 && $1 == 64 && $2 == 80 && $3 == 96) }'; }
    at=$("$pixel" "$shot" 100 100) || fail "the screenshot was not read"
    plain "$at" || fail "at 100 100: $at, not the load screen's colour (64 80 96)"
    # The subtitle panel's place (230 to 1050 by 624 to 688 layout pixels).
    for y in 505 518 530 545; do
        x=190
        while [ $x -le 830 ]; do
            at=$("$pixel" "$shot" $x $y) || fail "the screenshot was not read"
            plain "$at" || fail "at $x $y: $at, a subtitle over the load screen"
            x=$((x + 32))
        done
    done
    ;;
effects)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    for quality in 1 3; do
        quality_settings "$quality"
        "$starwake" -Episode 1 -windowed -Frames 120 -Screenshot "$tmp/q$quality.png" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
    done
    # The mean gain in brightness (quality 3 over quality 1) at the given points.
    gain() {
        total=0
        count=0
        for point in "$@"; do
            x=${point%,*}
            y=${point#*,}
            low=$("$pixel" "$tmp/q1.png" "$x" "$y") || fail "the screenshot was not read"
            high=$("$pixel" "$tmp/q3.png" "$x" "$y") || fail "the screenshot was not read"
            total=$(echo "$low $high" | awk -v t="$total" '{ print t + ($4 + $5 + $6 - $1 - $2 - $3) / 3 }')
            count=$((count + 1))
        done
        echo "$total $count" | awk '{ printf "%d\n", $1 / $2 }'
    }
    # The wheel's upright bar runs through x 180-182 above its hub at (181, 54); the
    # far points are left of it, clear of the label above and the lightning below.
    beside=$(gain 178,44 178,48 184,44 184,48)
    far=$(gain 160,44 166,44 160,48 163,50)
    echo "beside the bars: +$beside, further away: +$far"
    [ "$beside" -ge $((far + 8)) ] || fail "no halo or trail beside the wheel (+$beside against +$far further away)"
    ;;
menu)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    shot="$tmp/menu.png"
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -Frames 800 -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    profile="$tmp/config/Starwake/Profiles/rovan_Profile/rovan_Profile.xml"
    [ -f "$profile" ] || fail "no profile saved for the typed name"
    grep -q "rovan" "$profile" || fail "the saved profile does not hold the typed name"
    # At 0.8 of the 1280 x 720 layout: the lamps' middles, (320, 228.5) and (297, 169)
    # in layout pixels, lit 0xFF40E060 (available) and 0xFF606060 (coming soon).
    near() {
        echo "$1" | awk -v want="$2" '{ d = 0; split(want, b, " ");
                           for (i = 1; i <= 3; i++) { e = $i - b[i]; if (e < 0) e = -e; if (e > d) d = e }
                           exit !(NF == 3 && d <= 3) }'
    }
    at=$("$pixel" "$shot" 256 183) || fail "the screenshot was not read"
    near "$at" "64 224 96" || fail "the second position's lamp: $at, not green (64 224 96)"
    at=$("$pixel" "$shot" 238 135) || fail "the screenshot was not read"
    near "$at" "96 96 96" || fail "the first position's lamp: $at, not grey (96 96 96)"
    ;;
help)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    shot="$tmp/help.png"
    # Window pixels at 0.8 of the layout: the help option (219.9, 451.2), then
    # six pauses at a corner while the help opens, then six times next (992, 475).
    clicks="176,361 10,10 10,10 10,10 10,10 10,10 10,10 794,380 794,380 794,380 794,380 794,380 794,380"
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -Click 900 "$clicks" -Frames 1450 -Screenshot "$shot" \
        >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    at=$("$pixel" "$shot" 240 204) || fail "the screenshot was not read"
    echo "$at" | awk '{ exit !(NF == 3 && $1 > 120 && $1 > $2 + 60 && $1 > $3 + 60) }' ||
        fail "the last page's first picture: $at, not the collections topic's red"
    # Above the button's label, whose glyphs cover its middle.
    at=$("$pixel" "$shot" 215 355) || fail "the screenshot was not read"
    echo "$at" | awk '{ exit !(NF == 3 && $3 > 100 && $3 > $1 + 60) }' || fail "the back button: $at, not blue"
    # Right of the pointer's square, which the last click left with its middle on the button's.
    at=$("$pixel" "$shot" 814 380) || fail "the screenshot was not read"
    echo "$at" | awk '{ exit !(NF == 3 && $3 < 90) }' || fail "the next button shows on the last page: $at"
    ;;
pause)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    esc=$(printf '\033')
    # The 1024 x 576 window shows the 1280 x 720 layout at 0.8: the panel covers
    # layout x 0-660; the first entry's marker is a 6-pixel square at (177, 174).
    for run in open closed; do
        shot="$tmp/pause-$run.png"
        if [ "$run" = open ]; then
            "$starwake" -Episode 1 -windowed -Frames 300 -Type 120 "$esc" -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
        else
            # A key every two frames (down, up): Escape, a pause of "x"s (bound
            # to nothing) while the screen opens, Escape at frame 322.
            keys="$esc$(printf 'x%.0s' $(seq 1 100))$esc"
            "$starwake" -Episode 1 -windowed -Frames 480 -Type 120 "$keys" -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
        fi
        expect_status $? 0
        rgb=$("$pixel" "$shot" 300 500) || fail "the screenshot was not read"
        if [ "$run" = open ]; then
            echo "$rgb" | awk '{ exit !(NF == 3 && $1 < 60 && $3 > $1 + 20) }' || fail "at 300 500: $rgb, not the panel's navy"
            rgb=$("$pixel" "$shot" 143 141) || fail "the screenshot was not read"
            echo "$rgb" | awk '{ exit !(NF == 3 && $1 > 150 && $2 > 150 && $3 > 150) }' ||
                fail "at 143 141: $rgb, not the first entry's marker"
        else
            echo "$rgb" | awk '{ exit !(NF == 3 && !($1 < 60 && $3 > $1 + 20)) }' || fail "at 300 500: $rgb, the panel stayed"
        fi
        rgb=$("$pixel" "$shot" 900 450) || fail "the screenshot was not read"
        echo "$rgb" | awk '{ exit !(NF == 3 && $1 > $3) }' || fail "the room beside the panel at 900 450: $rgb"
    done
    ;;
typing)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    "$starwake" -windowed -SlowFrames 515 560 100 -TypeTimed 520 "$(printf 'quickfingers\r')" 10 10 -Frames 600 \
        >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    [ -f "$tmp/config/Starwake/Profiles/quickfingers_Profile/quickfingers_Profile.xml" ] ||
        fail "no profile \"quickfingers\": $(ls "$tmp/config/Starwake/Profiles" 2>&1)"
    rm -rf "$tmp/config/Starwake/Profiles"
    "$starwake" -windowed -TypeTimed 520 "$(printf 'alpha\r')" 200 10 -Frames 800 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    [ "$(ls "$tmp/config/Starwake/Profiles")" = "alpha_Profile" ] ||
        fail "the profiles after \"alpha\" held 200 ms a key: $(ls "$tmp/config/Starwake/Profiles" 2>&1)"
    ;;
x-typing)
    # A display of its own: typed keys go to the window with the focus, and no
    # other program's window may take them.
    xdotool_display 1024x768
    "$starwake" -windowed -Announce 520 >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    # The name entry is up well before frame 520 (the typing runs start there).
    focus_at_frame 520
    # One connection to the X server for all the keys: presses and releases
    # sent by separate xdotool runs may reach a busy server out of order, and
    # a release taken before its press leaves the key down and repeating in
    # the server itself.
    keys=""
    for key in a l p h a Return; do
        keys="$keys keydown $key sleep 0.2 keyup $key sleep 0.1"
    done
    # shellcheck disable=SC2086
    xdotool $keys
    i=0
    while [ $i -lt 1200 ] && [ ! -d "$tmp/config/Starwake/Profiles" ]; do sleep 0.1; i=$((i + 1)); done
    kill -TERM $pid
    wait $pid
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
    [ "$(ls "$tmp/config/Starwake/Profiles")" = "alpha_Profile" ] ||
        fail "the profiles after \"alpha\" typed through X with 200 ms holds: $(ls "$tmp/config/Starwake/Profiles" 2>&1)"
    ;;
hold)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    esc=$(printf '\033')
    # A key every two frames: Escape at 120, "x"s (bound to nothing), Escape at 302.
    keys="$esc$(printf 'x%.0s' $(seq 1 90))$esc"
    "$starwake" -Episode 1 -windowed -Frames 400 -Type 120 "$keys" -ScreenshotAt 100 "$tmp/before-a.png" \
        -ScreenshotAt 110 "$tmp/before-b.png" -ScreenshotAt 200 "$tmp/held-a.png" -ScreenshotAt 290 "$tmp/held-b.png" \
        -ScreenshotAt 390 "$tmp/after-a.png" -Screenshot "$tmp/after-b.png" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # The 1024 x 576 window shows the 1280 x 720 layout at 0.8: the panel covers
    # x 0-448. "moved <a> <b>": some pixel right of it changed from a to b.
    moved() {
        box=$("$pixel" -changed "$tmp/$1.png" "$tmp/$2.png") || fail "the screenshots were not read"
        echo "$box" | awk '{ exit !($1 > 0 && $4 > 460) }'
    }
    moved before-a before-b || fail "the room stood still before the pause: $box"
    if moved held-a held-b; then fail "the room moved behind the pause screen: changed pixels, box: $box"; fi
    moved after-a after-b || fail "the room stood still after the pause: $box"
    ;;
game-hold)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    esc=$(printf '\033')
    circuit_wires
    # The continue run's walk from the act's first frame (the card's pop-up
    # closed on the way) into the circuit's terminal; its intro panel stands
    # from frame 820 to 890, when its OK is pressed; the board is solved at 960
    # and its result closed at 1070. "d" held 124 to 136 frames leads into it.
    "$starwake" -Episode 1 -windowed -Hold 330 "a*60 .*10 $esc*2 .*40 d*130 w*235" -Drag 900 "730,380" \
        -Drag 960 "${blue#>} ${red#>}" -Drag 1070 "730,380" -ScreenshotAt 820 "$tmp/held-a.png" \
        -ScreenshotAt 890 "$tmp/held-b.png" -ScreenshotAt 1120 "$tmp/after-a.png" -ScreenshotAt 1140 "$tmp/after-b.png" \
        -Report 1145 -Frames 1150 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q '^Global Demo_MiniGames:0 Solved.CIRCUIT: 1$' "$tmp/out" || fail "the circuit was not solved"
    # "moved <a> <b>": some pixel grew brighter (by more than 30 in r + g + b)
    # from a to b or from b to a. The picture's levels still settle by a step or
    # two behind the panel, which is not the room moving.
    moved() {
        box=$("$pixel" -brighter "$tmp/$1.png" "$tmp/$2.png") || fail "the screenshots were not read"
        box="$box / $("$pixel" -brighter "$tmp/$2.png" "$tmp/$1.png")" || fail "the screenshots were not read"
        echo "$box" | awk '{ exit !($1 > 0 || $7 > 0) }'
    }
    if moved held-a held-b; then fail "the room moved behind the circuit's panel: brighter pixels, box: $box"; fi
    moved after-a after-b || fail "the room stood still after the circuit was left: $box"
    ;;
tap-pause)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    shot="$tmp/tap-pause.png"
    "$starwake" -Episode 1 -windowed -SlowFrames 118 135 100 -TypeTimed 120 "$(printf '\033')" 10 0 -Frames 300 \
        -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    rgb=$("$pixel" "$shot" 300 500) || fail "the screenshot was not read"
    echo "$rgb" | awk '{ exit !(NF == 3 && $1 < 60 && $3 > $1 + 20) }' || fail "at 300 500: $rgb, not the pause panel's navy"
    ;;
menu-after-act)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    name=$(printf 'rovan\r')
    # The main menu at the first start, then after playing the act and quitting
    # it from the pause screen: the front-end scene behind it is seen as before.
    first="$tmp/menu-first.png"
    "$starwake" -windowed -Type 520 "$name" -Frames 800 -Screenshot "$first" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    rm -rf "$tmp/config/Starwake/Profiles" "$tmp/config/Starwake/LastProfile.xml"
    # Window pixels at 0.8 of the layout, a click every 40 frames from frame 900:
    # the episode row (296, 183); Escape at 940; the pause screen's "Quit to main
    # menu" (224, 206) at 1020; the confirmation's YES (728, 380) at 1100; pauses
    # at a corner between them.
    after="$tmp/menu-after.png"
    "$starwake" -windowed -Type 520 "$name" -TypeTimed 940 "$(printf '\033')" 50 10 -ClickTap \
        -Click 900 "296,183 10,10 10,10 224,206 10,10 728,380" -Frames 1540 -Screenshot "$after" \
        >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q "^Act: first frame presented" "$tmp/out" || fail "the click on the episode row did not start the act"
    for pair in "$first $after" "$after $first"; do
        diff=$("$pixel" -brighter $pair) || fail "the screenshots were not read"
        echo "$diff" | awk '{ exit !(NF == 5 && $1 < 2000) }' ||
            fail "the main menu after the act differs from the first start's (brighter pixels, box): $diff"
    done
    ;;
continue)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    esc=$(printf '\033')
    # The 1024 x 576 window's pixels: the intro panel's and the result panel's
    # OK; each pair of wire ends along its row, cell by cell (28.8 pixels);
    # the pause screen's QUIT TO MAIN MENU, EXIT GAME and the question's YES.
    circuit_wires
    # Act 1 starts at counted frame 911 (the click on the episode row at 900):
    # left into the card box, Escape closes the card's pop-up, Escape again and
    # QUIT TO MAIN MENU. The episode row at 1700 starts the act again (at 1711),
    # the card gone: left, right until the follow camera has turned, then
    # ahead into the circuit's terminal by the right wall; its board solved,
    # EXIT GAME.
    play_to_circuit_checkpoint -Report 2720
    expect_status $? 0
    if grep -q '^Frames: ' "$tmp/out"; then fail "EXIT GAME did not end the program"; fi
    grep -q '^Global Demo_MiniGames:0 Solved.CIRCUIT: 1$' "$tmp/out" || fail "the circuit was not solved"
    checkpoint=$(grep '^Player: ' "$tmp/out" | tail -n 1)
    grep '^Objective ' "$tmp/out" >"$tmp/objectives"
    [ -s "$tmp/objectives" ] || fail "no objectives at the checkpoint"
    profiles="$tmp/config/Starwake/Profiles/rovan_Profile"
    [ -f "$profiles/SavedGames/Episode1.xml" ] || fail "the solved circuit saved no checkpoint"
    tr -d ' \n' <"$profiles/rovan_Profile.xml" | grep -q '<ACT_1_TIME><Type>INT</Type><Value>[1-9]' ||
        fail "the profile does not count the time played: $(grep -A2 ACT_1_TIME "$profiles/rovan_Profile.xml")"
    grep -q 'Saved On :20[0-9][0-9]_' "$tmp/config/Starwake/LastProfile.xml" ||
        fail "LastProfile.xml has no save time: $(head -n 3 "$tmp/config/Starwake/LastProfile.xml")"
    # Run 2, a click every 40 frames from frame 450: CONTINUE on the profile
    # screen, the main menu's episode row, the act menu's CONTINUE (pauses at
    # a corner between them). At once back out of the solved circuit's terminal
    # and into it again, as a player who resumes there does.
    reports=""
    for f in $(seq 910 10 1300); do reports="$reports -Report $f"; done
    # shellcheck disable=SC2086
    "$starwake" -windowed -Click 450 "545,319 8,8 8,8 8,8 8,8 296,182 8,8 8,8 8,8 8,8 8,8 221,140" \
        -Hold 910 "s*40 .*10 w*60" $reports -Frames 1300 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    if grep -q '^MiniGame: CIRCUIT$' "$tmp/out"; then
        fail "the solved circuit opened again after CONTINUE: $(grep '^Player: \|^MiniGame: ' "$tmp/out" | tr '\n' ' ')"
    fi
    # Out of the terminal's reach (1.05 m round its box at x -5.5, z 1) and back in.
    grep '^Player: ' "$tmp/out" | awk '{ d = sqrt(($2 + 5.5) ^ 2 + ($4 - 1) ^ 2); if (d > 1.1) out = 1; else if (out && d < 1.0) back = 1 }
        END { exit !back }' || fail "the player did not step out of the terminal's reach and back: $(grep '^Player: ' "$tmp/out" | tr '\n' ' ')"
    grep -q "^Act: first frame presented" "$tmp/out" || fail "CONTINUE did not start the act"
    # The act's first report (before the walk), and its last.
    awk '/^Player: /{ n++ } n == 1' "$tmp/out" >"$tmp/first"
    awk -v last="$(grep -c '^Player: ' "$tmp/out")" '/^Player: /{ n++ } n == last' "$tmp/out" >"$tmp/last"
    at=$(grep '^Player: ' "$tmp/first")
    echo "$checkpoint $at" | awk '{ dx = $2 - $7; dy = $3 - $8; dz = $4 - $9; exit !(NF == 10 && dx * dx + dy * dy + dz * dz < 0.0025) }' ||
        fail "the player is not at the checkpoint ($checkpoint): $at"
    grep '^Objective ' "$tmp/last" | cmp -s - "$tmp/objectives" ||
        fail "the objectives are not as at the checkpoint ($(tr '\n' ' ' <"$tmp/objectives")): $(grep '^Objective ' "$tmp/last" | tr '\n' ' ')"
    grep -q '^Global Demo_MiniGames:0 Solved.CIRCUIT: 1$' "$tmp/last" || fail "the circuit is not solved after CONTINUE"
    # The card was found in the first play: its step stays ticked (3, complete).
    grep -q '^Objective DEMO_OBJ_FIND_CARD: 3$' "$tmp/last" ||
        fail "\"Find the card box\" is not ticked after CONTINUE: $(grep '^Objective ' "$tmp/last" | tr '\n' ' ')"
    ;;
act-afresh)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    esc=$(printf '\033')
    circuit_wires
    # Run 1, the continue run's first: the card taken, the act quit and started
    # again, the circuit solved (the checkpoint), EXIT GAME.
    play_to_circuit_checkpoint
    expect_status $? 0
    save="$tmp/config/Starwake/Profiles/rovan_Profile/SavedGames/Episode1.xml"
    grep -q '<I-' "$save" || fail "the solved circuit saved no checkpoint"
    # Run 2, a click every 40 frames from frame 450: CONTINUE on the profile
    # screen, the episode row, the act menu's ACT 1 and the question's YES
    # (pauses at a corner between them).
    "$starwake" -windowed -Click 450 "545,319 8,8 8,8 8,8 8,8 296,182 8,8 8,8 8,8 8,8 8,8 190,173 8,8 8,8 8,8 728,380" \
        -Report 1800 -Frames 1800 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q "^Act: first frame presented" "$tmp/out" || fail "ACT 1 and YES did not start the act"
    if grep -q '^Global Demo_MiniGames:0 Solved.CIRCUIT: 1$' "$tmp/out"; then fail "the circuit is still solved"; fi
    grep -q '^Objective DEMO_OBJ_TERMINALS: 2$' "$tmp/out" ||
        fail "the act's objectives are not fresh: $(grep '^Objective ' "$tmp/out" | tr '\n' ' ')"
    grep '^Player: ' "$tmp/out" | tail -n 1 | awk '{ dx = $2 - 2.5; dz = $4 - 2.5; exit !(dx * dx + dz * dz < 0.01) }' ||
        fail "the player is not at the act's start: $(grep '^Player: ' "$tmp/out" | tail -n 1)"
    # Act 1's start is no save at all, as before a first play.
    if [ -f "$save" ]; then fail "the old checkpoint is still saved: $(head -c 300 "$save")"; fi
    ;;
quit-held)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    esc=$(printf '\033')
    # Left into the card box, Escape closes the card's pop-up, Escape opens the
    # pause screen; its QUIT TO MAIN MENU and the question's YES.
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -ClickTap -Click 900 "296,183" \
        -Hold 1240 "a*60 .*10 $esc*2 .*40 $esc*2" -Drag 1450 "224,206 728,380" -Frames 1700 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    tr -d ' \n' <"$tmp/config/Starwake/Profiles/rovan_Profile/rovan_Profile.xml" | grep -q 'Demo_Card_Box:0' ||
        fail "the card was not taken"
    if grep -q 'still held' "$tmp/err"; then fail "$(grep 'still held' "$tmp/err")"; fi
    ;;
episode-click)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    # The episode row's middle, (370.1, 228.5) in layout pixels, at 0.8.
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -ClickTap -Click 900 "296,183" -Frames 1000 \
        >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q "^Act: first frame presented" "$tmp/out" || fail "one click on the episode row did not start the act"
    ;;
stats-fps)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    window_size 1280 720
    # F1 goes down at frame 10, 1 at frame 12: the window opens some 60 frames
    # before the figures are read, and again once the act's intro is over and
    # the HUD is up. The frame after shows the figures a frame draws (the
    # overlay's texts reach the picture a frame later).
    "$starwake" -Episode 1 -windowed -Type 10 "{F1}1" -FrameRates 70 -ScreenshotAt 71 "$tmp/stats.png" \
        -FrameRates 430 -ScreenshotAt 431 "$tmp/hud.png" -Frames 431 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # Per reading: the row, the text's Cur and its "(Av:<the last two
    # seconds>(<overall>))".
    grep '^Fps row: \|^Stats text: Cur:\|^Stats text: (Av:' "$tmp/out" | awk '
        /^Fps row: / { row = $3 }
        /^Stats text: Cur:/ { sub(/^Stats text: Cur:/, ""); cur = $0 }
        /^Stats text: \(Av:/ { av = $3; sub(/^\(Av:/, "", av); sub(/\(.*/, "", av); print row, cur, av }' >"$tmp/rates"
    echo "Fps row, text Cur and two-second average: $(tr '\n' ',' <"$tmp/rates")"
    [ "$(wc -l <"$tmp/rates")" -eq 2 ] && awk 'NF != 3 || $1 !~ /^[0-9]+\.[0-9][0-9]$/ { exit 1 }' "$tmp/rates" ||
        fail "the row and the text's frames a second were not printed: $(grep '^Fps row\|^Stats text' "$tmp/out")"
    # The row is the text's own average figure, read in the same frame.
    awk '$1 != $3 { exit 1 }' "$tmp/rates" ||
        fail "the Fps row and the text's average differ in a frame (row, Cur, average): $(tr '\n' ',' <"$tmp/rates")"
    # The text times frames: with no frame timed it reads Cur 1.00.
    head -n 1 "$tmp/rates" | awk '{ exit !($2 != 1) }' || fail "the text reads Cur:1.00: no frame was timed"
    # The window stands over the right of the picture: its Fps label row's
    # blue bar runs along y 186 from x 600 to 1200 (rain and sparks behind it
    # may tint a few places).
    blue=0
    for x in 600 660 720 780 840 900 960 1020 1080 1140 1200; do
        rgb=$("$pixel" "$tmp/stats.png" $x 186) || fail "the screenshot was not read"
        if echo "$rgb" | awk '{ exit !(NF == 3 && $3 >= $1 + 30) }'; then blue=$((blue + 1)); fi
    done
    [ "$blue" -ge 8 ] || fail "the statistics window's Fps label row is not drawn: $blue of 11 places blue along y 186"
    # The window is drawn over the HUD: the stealth icon (x 1000 to 1100, y 40
    # to 140) is its own green above the window's top (y 98) and darkened by
    # the window's background below it (1050, 138: no text or bar there).
    own=$("$pixel" "$tmp/hud.png" 1050 60) || fail "the screenshot was not read"
    under=$("$pixel" "$tmp/hud.png" 1050 138) || fail "the screenshot was not read"
    echo "$own" | awk '{ exit !(NF == 3 && $2 >= $1 + 100 && $2 >= $3 + 100) }' ||
        fail "the stealth icon is not up at frame 431: $own"
    echo "$own $under" | awk '{ exit !(NF == 6 && $5 <= $2 - 40) }' ||
        fail "the stealth icon reads $under under the statistics window, its own $own: the HUD is drawn over the window"
    ;;
ocr-*)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    words=$4
    screen=${case_name#ocr-}
    # The X server's pointer rests in the middle of its screen, over the
    # window's middle, where the game draws its own from the first frame: it
    # is put in the screen's corner, away from the words read.
    command -v xdotool >/dev/null 2>&1 || fail "xdotool is not installed (tools/install-deps.sh installs it)"
    xdotool mousemove 0 0
    # Layout points and areas (left top width height) to window pixels: one a
    # layout pixel at 1280 x 720; at 800 x 600 the layout's x 160 to 1120 fills
    # the width and y scales by 600 / 720.
    to_window() { cat; }
    case "$screen" in
    *-4x3)
        screen=${screen%-4x3}
        window_size 800 600
        to_window() {
            tr ' ' '\n' | awk -F, 'NF == 2 { x = ($1 - 160) * 5 / 6; printf "%d,%d ", x < 0 ? 0 : x, $2 * 5 / 6 }
                NF == 4 { printf "%d,%d,%d,%d ", ($1 - 160) * 5 / 6, $2 * 5 / 6, $3 * 5 / 6, $4 * 5 / 6 }'
        }
        ;;
    *) window_size 1280 720 ;;
    esac
    shot="$tmp/$screen.png"
    name=$(printf 'rovan\r')
    esc=$(printf '\033')
    # The main menu's options entry (237, 402) and help entry (219, 451); then
    # pauses at a corner while the next screen opens; then the options hub's
    # entry, and the pointer back to the corner (layout points).
    options="237,402 10,10 10,10 10,10 10,10"
    clicks() { echo "$options $1" | to_window; }
    # What is read: the word lister's screen, and in the act the part of the
    # picture its text stands on (left top width height), since the rain and the
    # room's boxes around it are no text: the pause screen's panel, the prompt's
    # plate, the subtitle's bar. One run of the act shows both of the last two.
    reads="$screen"
    case "$screen" in
    name-entry) set -- -windowed -Frames 450 ;;
    main-menu)
        set -- -windowed -Type 520 "$name" -Frames 800
        [ "$case_name" = ocr-main-menu ] || reads="main-menu logo:164,40,240,50"
        ;;
    options) set -- -windowed -Type 520 "$name" -Click 900 "$(clicks "")" -Frames 1200 ;;
    controls) set -- -windowed -Type 520 "$name" -Click 900 "$(clicks "248,176 10,10")" -Frames 1400 ;;
    display) set -- -windowed -Type 520 "$name" -Click 900 "$(clicks "236,215 10,10")" -Frames 1400 ;;
    audio) set -- -windowed -Type 520 "$name" -Click 900 "$(clicks "228,256 10,10")" -Frames 1400 ;;
    help) set -- -windowed -Type 520 "$name" -Click 900 "$(echo "219,451 10,10" | to_window)" -Frames 1250 ;;
    profiles-back)
        # The hub's profiles entry (276, 295), then Escape on the profile
        # screen it opened: the hub comes back, and no question to quit.
        set -- -windowed -Type 520 "$name" -Click 900 "$(clicks "276,295 10,10")" -TypeTimed 1200 "$esc" 50 10 \
            -Frames 1450
        reads="options"
        ;;
    graphics-notice)
        # A first start, without a settings file: the main menu brings up the
        # notice about the graphics quality the start settled on.
        rm -f "$tmp/config/Starwake/settings.xml"
        set -- -windowed -Type 520 "$name" -Frames 800
        reads="graphics-notice:240,180,800,360"
        ;;
    quit-to-menu)
        # The pause screen's QUIT TO MENU entry (280, 257) asks its question.
        set -- -Episode 1 -windowed -Type 120 "$esc" -Click 260 "$(echo "280,257 10,10" | to_window)" -Frames 380
        reads="quit-to-menu:240,180,800,360 popup-buttons:240,400,800,160"
        ;;
    quit)
        # The quit entry (220, 500), the pointer then left aside of the buttons.
        set -- -windowed -Type 520 "$name" -Click 900 "$(echo "220,500 10,10" | to_window)" -Frames 1100
        reads="quit:240,180,800,360 popup-buttons:240,400,800,160"
        ;;
    act-confirm | act-confirm-played)
        # A profile that has played two acts, current at the start: the profile
        # row and CONTINUE (its profile screen), the episode that plays (the
        # main menu's second entry), then its ACT 1 asks before it restarts.
        # "act-confirm-played" first answers YES and plays the act, quits it
        # from the pause screen (Escape, QUIT TO MENU, YES) and comes
        # back the same way to ask again.
        profile_at_act2 1 2
        rest="10,10 10,10 10,10 10,10"
        ask="$rest 370,228 $rest 10,10 237,216 10,10 10,10"
        if [ "$screen" = act-confirm ]; then
            set -- -windowed -Click 450 "$(echo "300,222 681,399 $ask" | to_window)" -Frames 1150
        else
            # A click every 40 frames from frame 450: YES at 1050 starts the act
            # (its loading frames are not counted); Escape at 1150; the pause
            # screen's entry at 1250 and the confirmation's YES at 1330; the
            # episode again at 1610 and its ACT 1 at 1850.
            play="910,475 $rest 280,257 10,10 910,475 10,10 10,10"
            set -- -windowed -TypeTimed 1150 "$esc" 50 10 \
                -Click 450 "$(echo "300,222 681,399 $ask $play $ask" | to_window)" -Frames 1990
        fi
        reads="act-confirm:240,180,800,360 popup-buttons:240,400,800,160"
        ;;
    pause)
        set -- -Episode 1 -windowed -Frames 300 -Type 120 "$esc"
        reads="pause:160,0,400,400"
        ;;
    act)
        set -- -Episode 1 -windowed -Frames 360
        reads="hud-prompt:720,560,180,60 subtitle:220,615,840,80"
        [ "$case_name" = ocr-act ] || reads="$reads objective:180,40,420,60"
        ;;
    *) fail "no screen $screen" ;;
    esac
    "$starwake" "$@" -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    case "$screen" in
    quit | act-confirm*)
        if [ "$screen" = act-confirm-played ]; then
            grep -q "^Act: first frame presented" "$tmp/out" || fail "the act was not played before the question"
        fi
        # The menu entry clicked stays highlighted under the question: its
        # highlight is drawn on the entry, not as a bar along the top edge.
        rgb=$("$pixel" "$shot" 640 1) || fail "the screenshot was not read"
        echo "$rgb" | awk '{ exit !(NF == 3 && $1 + $2 + $3 < 150) }' || fail "a bar along the top edge: $rgb at 640 1"
        ;;
    esac
    short=""
    for read in $reads; do
        words_of=${read%%:*}
        area=""
        [ "$read" = "$words_of" ] || area=$(echo "${read#*:}" | to_window | tr ',' ' ')
        # shellcheck disable=SC2086
        "$pixel" -ocr "$shot" 2 "$tmp/read.pgm" $area || fail "the screenshot was not read"
        # One thread: the tests run side by side on a busy machine.
        OMP_THREAD_LIMIT=1 tesseract "$tmp/read.pgm" "$tmp/read" --psm 11 >/dev/null 2>&1 ||
            fail "tesseract did not read the picture"
        "$words" "$words_of" >"$tmp/words" || fail "the words of $words_of were not listed"
        tr '[:lower:]' '[:upper:]' <"$tmp/read.txt" | tr -c 'A-Z0-9\047\n' ' ' | tr ' ' '\n' | grep -v '^$' >"$tmp/read"
        total=0
        found=0
        missed=""
        while read -r word; do
            total=$((total + 1))
            if grep -qx -- "$word" "$tmp/read"; then found=$((found + 1)); else missed="$missed $word"; fi
        done <"$tmp/words"
        [ "$total" -gt 0 ] || fail "no words listed for $words_of"
        echo "$words_of: $found of $total words read back; missed:$missed"
        [ $((found * 100)) -ge $((total * 80)) ] ||
            short="$short $words_of: $found of $total words read back (missed:$missed); Tesseract read: $(tr '\n' ' ' <"$tmp/read.txt");"
    done
    [ -z "$short" ] || fail "$short"
    if [ "$screen" = graphics-notice ]; then
        # The notice names the quality, and nothing was lowered.
        grep -qx MEDIUM "$tmp/read" || fail "the notice does not name the quality MEDIUM"
        if grep -qx LOWERED "$tmp/read"; then fail "the notice says the quality was lowered"; fi
    fi
    ;;
display-bars)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    window_size 1280 720
    name=$(printf 'rovan\r')
    # The main menu's options entry, the hub's display entry, then (second
    # run) the brightness bar's right arrow (1069, 176) and the contrast bar's
    # first step (899, 212); the pointer rests at a corner between clicks.
    display="237,402 10,10 10,10 10,10 10,10 236,215 10,10 10,10 10,10"
    # "<x> <y> lit|dark" at 1280 x 720, one a layout pixel: the bars' lights
    # (blue) fill from x 882, 34.8 pixels a level; the frame beyond them is dark.
    looks() {
        rgb=$("$pixel" "$1" "$2" "$3") || fail "the screenshot was not read"
        if [ "$4" = lit ]; then
            echo "$rgb" | awk '{ exit !(NF == 3 && $3 > 200 && $3 > $1 + 60) }' || fail "$5: $rgb at $2 $3, not lit"
        else
            echo "$rgb" | awk '{ exit !(NF == 3 && $1 + $2 + $3 < 250) }' || fail "$5: $rgb at $2 $3, not dark"
        fi
    }
    "$starwake" -windowed -Type 520 "$name" -Click 900 "$display" -Frames 1400 -Screenshot "$tmp/bars.png" \
        >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    for y in 176 212; do
        looks "$tmp/bars.png" 950 $y lit "level 3 of 5 at opening"
        looks "$tmp/bars.png" 1003 $y dark "level 3 of 5 at opening"
        # Both arrows are offered (grey) beside a bar at level 3.
        for x in 868 1069; do
            rgb=$("$pixel" "$tmp/bars.png" $x $y) || fail "the screenshot was not read"
            echo "$rgb" | awk '{ exit !(NF == 3 && $1 > 110 && $2 > 110 && $3 < $1 + 30) }' || fail "no arrow at $x $y: $rgb"
        done
    done
    rm -rf "$tmp/config/Starwake/Profiles" "$tmp/config/Starwake/LastProfile.xml"
    "$starwake" -windowed -Type 520 "$name" -Click 900 "$display 1069,176 10,10 899,212 10,10" -Frames 1450 \
        -Screenshot "$tmp/moved.png" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    looks "$tmp/moved.png" 1003 176 lit "brightness after its right arrow"
    looks "$tmp/moved.png" 1035 176 dark "brightness after its right arrow"
    looks "$tmp/moved.png" 899 212 lit "contrast after its first step"
    looks "$tmp/moved.png" 950 212 dark "contrast after its first step"
    # The picture follows the bars: at brightness 4 and contrast 1 a channel v
    # becomes (v - 127.5) * 0.7 + 127.5 + 0.08 * 255, here in the title's box
    # and the black above the panel, which the bars do not cover.
    for xy in "280 64" "640 20"; do
        before=$("$pixel" "$tmp/bars.png" $xy) || fail "the screenshot was not read"
        after=$("$pixel" "$tmp/moved.png" $xy) || fail "the screenshot was not read"
        echo "$before $after" | awk '{ if (NF != 6) exit 1
            for (i = 1; i <= 3; ++i) { w = 0.7 * $i + 58.65; if ($(i + 3) < w - 4 || $(i + 3) > w + 4) exit 1 } }' ||
            fail "at $xy the picture did not follow brightness 4 and contrast 1: $before, then $after"
    done
    ;;
vparticles)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    # The demo data, its shader cache without the pair of the default
    # "FaceCam" material's key: the fallback program draws each quad as a point.
    data=$(cd "$(dirname "$starwake")/.." && pwd)/Data
    mkdir -p "$tmp/bare/Data/ShaderCache"
    for entry in "$data"/*; do
        [ "$(basename "$entry")" = ShaderCache ] || ln -s "$entry" "$tmp/bare/Data/"
    done
    for file in "$data"/ShaderCache/*; do
        case $(basename "$file") in
        pcd3dshader_5002106_*) ;;
        *) ln -s "$file" "$tmp/bare/Data/ShaderCache/" ;;
        esac
    done
    for quality in 1 3; do
        quality_settings "$quality"
        "$starwake" -Episode 1 -windowed -Frames 150 -Screenshot "$tmp/with$quality.png" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        STARWAKE_DATA_FOLDER="$tmp/bare" "$starwake" -Episode 1 -windowed -Frames 150 \
            -Screenshot "$tmp/without$quality.png" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep -q 'COULD NOT OPEN: Data/ShaderCache/pcd3dshader_5002106_' "$tmp/out" "$tmp/err" ||
            fail "quality $quality: the bare data's run found the FaceCam programs"
        brighter=$("$pixel" -brighter "$tmp/with$quality.png" "$tmp/without$quality.png") ||
            fail "the screenshots were not read"
        echo "quality $quality: the V-particles brighten $brighter (count, left top right bottom)"
        echo "$brighter" | awk '{ exit !($1 >= 40) }' || fail "quality $quality: hardly any V-particle shows: $brighter"
        # The column and the fountain stand in the middle of the picture, in
        # front of the boxes and above the floor.
        echo "$brighter" | awk '{ exit !($2 >= 100 && $4 <= 220 && $3 >= 30 && $5 <= 150) }' ||
            fail "quality $quality: brighter pixels away from the column and the fountain: $brighter"
    done
    ;;
card)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    shot="$tmp/card.png"
    walk=$(printf 'a%.0s' $(seq 1 100))
    "$starwake" -Episode 1 -windowed -Type 30 "$walk$(printf '\033')xxxxxxxxxxxxxxxxxxxx$(printf '\r')" -Frames 420 \
        -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    profile="$tmp/config/Starwake/Profiles/DEFAULT_PROFILE_Profile/DEFAULT_PROFILE_Profile.xml"
    [ -f "$profile" ] || fail "no profile saved for the collected card"
    tr -d ' \n' <"$profile" | grep -q '<Collectable><Type>STRING</Type><Value>Demo_Card_03</Value><Collectable_ID><Type>STRING</Type><Value>Demo_Card_Box:0</Value></Collectable_ID><Viewed><Type>STRING</Type><Value>False</Value>' ||
        fail "the profile does not record the box's card: $(cat "$profile")"
    # The collections screen's centre place, (780, 315) in layout pixels at 0.8,
    # shows the collected card's picture (0xFFF0D0A0), not the card back.
    at=$("$pixel" "$shot" 624 252) || fail "the screenshot was not read"
    echo "$at" | awk '{ exit !($1 >= 200 && $2 >= 170 && $3 >= 120 && $3 <= 200) }' ||
        fail "the collections screen's centre place: $at, not the card's picture"
    ;;
terminal-*)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    # The terminal's box centre (x z), its game and the sides a player walks
    # up from with the camera behind (+x -x +z -z: where the start lies from
    # the box): on the others a pillar, a foe or the wall stands in the way
    # (between the right wall and the boxes by it the camera has no room).
    case "$case_name" in
    terminal-circuit) box="-5.5 1.0" game=CIRCUIT sides="+x +z -z" ;;
    terminal-beacon) box="-5.5 5.0" game=BEACON sides="+x +z -z" ;;
    terminal-keypad) box="-3.0 7.0" game=PANEL sides="+x -x +z -z" ;;
    terminal-hack) box="-5.5 9.0" game=HACK sides="+x +z -z" ;;
    terminal-lights) box="-3.0 11.0" game=LIGHTS sides="+x -x -z" ;;
    terminal-nano) box="-5.5 13.0" game=NANO sides="+z -z" ;;
    terminal-assembly) box="-1.8 15.2" game=ASSEMBLE sides="+x +z -z" ;;
    *) fail "no such terminal" ;;
    esac
    # Each walk: the player put 2.2 m from the box facing it, "w" held for
    # 2.5 s (the body reaches the box after about one), then standing for a
    # second.
    # The game must be open by then (the room, and the player, held where it
    # opened: by the box, not walked round it or sent back to the start).
    for side in $sides; do
        set -- $box
        case $side in
        +x) x=$(echo "$1 + 2.2" | bc); z=$2; heading=90 ;;
        -x) x=$(echo "$1 - 2.2" | bc); z=$2; heading=-90 ;;
        +z) x=$1; z=$(echo "$2 + 2.2" | bc); heading=180 ;;
        -z) x=$1; z=$(echo "$2 - 2.2" | bc); heading=0 ;;
        esac
        walk=150
        stand=$((4 + walk + 60))
        "$starwake" -Episode 1 -windowed -Place "$x" "$z" $heading -Hold 4 "w*$walk" \
            -Report $stand -Frames $stand >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep '^Player: \|^MiniGame: ' "$tmp/out" >"$tmp/walk"
        grep -q "^MiniGame: $game\$" "$tmp/walk" ||
            fail "from $side the terminal at $box did not open: $(tr '\n' ' ' <"$tmp/walk")"
        grep '^Player: ' "$tmp/walk" | tail -n 1 | awk -v bx="$1" -v bz="$2" \
            '{ dx = $2 - bx; dz = $4 - bz; exit !(sqrt(dx * dx + dz * dz) < 1.6) }' ||
            fail "from $side the player did not walk up to the box at $box: $(tr '\n' ' ' <"$tmp/walk")"
        # The same walk at four frames a second ("-FrameMs 250") from 1.6 m
        # (slow frames take a slow walk: from further the assembly's foe comes
        # first), "w" held for 15 s, as a player pushing against the box: the
        # body stops at its face, and the game opens there, with the body
        # within 0.75 m of the face and not in the box.
        x=$(echo "$1 + ($x - $1) * 16 / 22" | bc -l); z=$(echo "$2 + ($z - $2) * 16 / 22" | bc -l)
        "$starwake" -Episode 1 -windowed -FrameMs 250 -Place "$x" "$z" $heading -Hold 4 "w*60" \
            -Report 70 -Frames 70 >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep '^Player: \|^MiniGame: ' "$tmp/out" >"$tmp/walk"
        grep -q "^MiniGame: $game\$" "$tmp/walk" ||
            fail "at 4 fps from $side the terminal at $box did not open: $(tr '\n' ' ' <"$tmp/walk")"
        grep '^Player: ' "$tmp/walk" | tail -n 1 | awk -v bx="$1" -v bz="$2" \
            '{ dx = $2 - bx; dz = $4 - bz; if (dx < 0) dx = -dx; if (dz < 0) dz = -dz
               face = (dx > dz ? dx : dz) - 0.3; exit !(face > 0.1 && face < 0.75) }' ||
            fail "at 4 fps from $side the game did not open by the box at $box: $(tr '\n' ' ' <"$tmp/walk")"
    done
    ;;
mouse-look)
    # A display of its own, the pointer moved through the X server as a
    # person's mouse moves it; a screen far wider than the window, so the
    # pointer's way to the right leaves the window but not the screen.
    xdotool_display 8000x768
    # Where the player and the camera stand, every 5 frames.
    reports=""
    for f in $(seq 60 5 40000); do reports="$reports -Report $f"; done
    # shellcheck disable=SC2086
    "$starwake" -Episode 1 -windowed -Announce 60 $reports >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    focus_at_frame 60
    until_the_mouse_turns_the_camera
    # 600 pixels on, a free pointer would be well out of the window (it
    # started 400 from its right edge); the 3000 after those count.
    moves=""
    for i in $(seq 1 40); do moves="$moves mousemove_relative -- 15 0 sleep 0.1"; done
    # shellcheck disable=SC2086
    xdotool $moves
    sleep 2
    from=$(cameras)
    moves=""
    for i in $(seq 1 200); do moves="$moves mousemove_relative -- 15 0 sleep 0.1"; done
    # shellcheck disable=SC2086
    xdotool $moves
    sleep 3
    kill -TERM $pid
    wait $pid
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
    last=$(turned "$from")
    [ "${last:-0}" -ge 90 ] ||
        fail "the camera turned ${last:-0} degrees for the last 3000 pixels of the mouse's motion: it stopped at the window's edge"
    ;;
camera-walk-back)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    window_size 640 400 0
    # Frame length in ms, the first frame after the act's opening letterbox,
    # and frames of 2 s, 1.3 s and 10 s.
    for rate in "250 60 8 5 40" "120 100 17 11 84" "16 360 125 80 625"; do
        set -- $rate
        ms=$1 walk_at=$2 long=$3 short=$4 stand=$5
        for start in nano keypad start; do
            case $start in
            nano) place="-Place -4.5 12.98 0" walk=$long ;;
            # 1.3 s: further on the lights terminal's game opens.
            keypad) place="-Place -3 7.95 180" walk=$short ;;
            start) place="" walk=$long ;;
            esac
            end=$((walk_at + walk + 1 + stand))
            # shellcheck disable=SC2086
            "$starwake" -Episode 1 -windowed -FrameMs "$ms" $place -Hold "$walk_at" "s*$walk" \
                -Report $((walk_at - 1)) -Report "$end" -ScreenshotAt "$end" "$tmp/shot.png" -Frames "$end" \
                >"$tmp/out" 2>"$tmp/err"
            expect_status $? 0
            where="from the $start at $ms ms a frame"
            # Per report: the player's x z, the camera's x y z.
            grep -a '^Player: \|^Camera: ' "$tmp/out" |
                awk '/^Player: / { x = $2; z = $4 } /^Camera: / { print x, z, $2, $3, $4 }' >"$tmp/camera"
            [ "$(wc -l <"$tmp/camera")" -eq 2 ] || fail "$where: no camera reports: $(cat "$tmp/out")"
            awk 'NR == 1 { h = $4 } NR == 2 { d = sqrt(($3 - $1) ^ 2 + ($5 - $2) ^ 2)
                 exit !($4 - h < 0.3 && h - $4 < 0.3 && d > 2.5) }' "$tmp/camera" ||
                fail "$where, 10 s standing: the camera is not back at its height and distance" \
                    "(player x z, camera x y z: $(tr '\n' ' ' <"$tmp/camera"))"
            # Fifteen points along the top row, most of them dark: lightning
            # or the rain may cross a few.
            dark=0
            for x in $(seq 40 40 600); do
                at=$("$pixel" "$tmp/shot.png" "$x" 6) || fail "$where: no picture"
                echo "$at" | awk '{ exit !(NF == 3 && $1 + $2 + $3 < 150) }' && dark=$((dark + 1))
            done
            [ $dark -ge 10 ] || fail "$where: the picture's top is not the dark beyond the room: it looks down"
        done
    done
    ;;
click-after-act)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    esc=$(printf '\033')
    # The act started from the episode row (296, 183 in the 1024 x 576
    # window), Escape held two frames at 1240 opens the pause screen, its QUIT
    # TO MENU (224, 206) and the question's YES (728, 380) at 1450.
    # The main menu is back once the episode row's lamp is green again (at
    # 0.8 of its layout place, 320, 228.5): a first run finds the frame.
    shots=""
    for f in $(seq 1500 10 2200); do shots="$shots -ScreenshotAt $f $tmp/back-$f.png"; done
    green() {
        at=$("$pixel" "$1" 256 183 2>/dev/null) || return 1
        echo "$at" | awk '{ exit !(NF == 3 && $2 > 200 && $1 < 100) }'
    }
    # shellcheck disable=SC2086
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -ClickTap -Click 900 "296,183" -Hold 1240 "$esc*2" \
        -Drag 1450 "224,206 728,380" $shots -Frames 2200 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    back=""
    for f in $(seq 1500 10 2200); do
        if green "$tmp/back-$f.png"; then back=$f; break; fi
    done
    [ -n "$back" ] || fail "the main menu did not come back after QUIT TO MENU"
    rm -rf "$tmp/config/Starwake/Profiles" "$tmp/config/Starwake/LastProfile.xml"
    # One click on the episode row half a second after the menu is back starts
    # the act again (this profile has no checkpoint): the report finds the
    # player. Once at 60 frames a second, once with the frames around the
    # return held 100 ms each (10 a second). A run whose menu came back later
    # than the first run's (the loads take their own time) is run again.
    for slow in "" "-SlowFrames $((back - 120)) $((back + 130)) 100"; do
        tries=0
        while :; do
            click=$((back + 30))
            # shellcheck disable=SC2086
            "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -ClickTap -Click 900 "296,183" \
                -Hold 1240 "$esc*2" -Drag 1450 "224,206 728,380" -Drag $click "296,183" \
                -ScreenshotAt $((click - 1)) "$tmp/before-click.png" -Report $((click + 200)) \
                -Frames $((click + 200)) $slow >"$tmp/out" 2>"$tmp/err"
            expect_status $? 0
            rm -rf "$tmp/config/Starwake/Profiles" "$tmp/config/Starwake/LastProfile.xml"
            green "$tmp/before-click.png" && break
            tries=$((tries + 1))
            [ $tries -lt 3 ] || fail "the main menu was not back by frame $click in three runs"
            back=$((back + 30))
        done
        grep -q '^Player: [-0-9]' "$tmp/out" ||
            fail "one click on the episode row ${slow:+($slow) }half a second after the main menu came back did not start the act: $(grep '^Player: ' "$tmp/out")"
    done
    ;;
display-list)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    window_size 1280 720
    open="$tmp/display-list-open.png"
    shot="$tmp/display-list.png"
    # The main menu's options (237, 402), the hub's display entry (236, 215),
    # the resolution head (600, 176) at frame 1260, then the list's one line
    # (600, 201) at frame 1300, right of the words the pointer's square would
    # hide; pauses at a corner between them, but none while the list is open
    # (a click beside it closes it). The open list is pictured before its line
    # is clicked, the screen at the end after.
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" \
        -Click 900 "237,402 10,10 10,10 10,10 10,10 236,215 10,10 10,10 10,10 600,176 600,201 10,10" \
        -ScreenshotAt 1290 "$open" -Frames 1420 -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # Open: the head (y 163 to 190) keeps the window's size, the one size a
    # window offers, and the list's line hangs below it (y 190 to 214), over
    # the quality's row, whose value is hidden whole, not cut in two.
    head=$(read_line "$open" 442,162,214,27)
    echo "$head" | grep -q 1280X720 || fail "the open list's head: \"$head\" read, not the window's size"
    line=$(read_line "$open" 442,189,214,28)
    echo "$line" | grep -q 1280X720 || fail "below the open list's head: \"$line\" read, not the list's line"
    row=$(read_line "$open" 442,189,214,40)
    if echo "$row" | grep -q MEDIUM; then fail "the quality's value shows through the open list: \"$row\" read"; fi
    # The line clicked closes the list: the quality's value is read again.
    row=$(read_line "$shot" 442,196,214,32)
    echo "$row" | grep -q MEDIUM || fail "the list's line clicked: \"$row\" read on the quality's row, not MEDIUM"
    ;;
pause-entries)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    window_size 1280 720
    shot="$tmp/pause-entries.png"
    "$starwake" -Episode 1 -windowed -Frames 300 -Type 120 "$(printf '\033')" -Screenshot "$shot" \
        >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # The four entries, read as a block of lines, case and all, and written
    # so in the README; right of their markers, which read as punctuation.
    "$pixel" -ocr "$shot" 2 "$tmp/read.pgm" 186 160 230 160 || fail "the screenshot was not read"
    OMP_THREAD_LIMIT=1 tesseract "$tmp/read.pgm" "$tmp/read" --psm 6 >/dev/null 2>&1 ||
        fail "tesseract did not read the picture"
    readme="$(dirname "$0")/../../README.md"
    tr '\n' ' ' <"$readme" | grep -q "the entries RESUME, COLLECTIONS, QUIT TO MENU and EXIT GAME" ||
        fail "the README does not name the pause screen's entries RESUME, COLLECTIONS, QUIT TO MENU and EXIT GAME"
    for entry in "RESUME" "COLLECTIONS" "QUIT TO MENU" "EXIT GAME"; do
        sed 's/^[^A-Za-z]*//; s/ *$//' "$tmp/read.txt" | grep -qx -- "$entry" ||
            fail "the pause screen's entry \"$entry\" was not read as written; Tesseract read: $(tr '\n' '|' <"$tmp/read.txt")"
    done
    ;;
act-end)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    esc=$(printf '\033')
    circuit_wires
    play_to_circuit_checkpoint
    expect_status $? 0
    save="$tmp/config/Starwake/Profiles/rovan_Profile/SavedGames/Episode1.xml"
    grep -q '<I-' "$save" || fail "the solved circuit saved no checkpoint"
    way=$(maze_way)
    # Run 2, a click every 40 frames from frame 450: CONTINUE on the profile
    # screen, the episode row, the act menu's CONTINUE; the player put 4 m
    # from the assembly terminal (away from the line past the other terminals
    # from the circuit's), walks in once the scripts' saved globals are back
    # (the solved circuit among them: they wait for the scripts to be idle);
    # the intro panel's OK, the maze, the result panel's OK, which the act's
    # end waits for. Act 2's load, then EXIT GAME.
    "$starwake" -windowed -Click 450 "545,319 8,8 8,8 8,8 8,8 296,182 8,8 8,8 8,8 8,8 8,8 221,140" \
        -Place 1.5 13.0 56 -Hold 1350 "w*200" -Drag 1650 "730,379" -Drag 1710 "$way" -Drag 2250 "730,379" \
        -Report 3000 -Hold 3050 "$esc*2" -Drag 3130 "195,239 728,380" -Frames 3350 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # By then the maze is won, act 1 has ended and act 2 runs from its start.
    grep '^Player: ' "$tmp/out" | tail -n 1 | awk '{ dx = $2 - 2.5; dz = $4 - 2.5; exit !(dx * dx + dz * dz < 0.01) }' ||
        fail "act 2 did not start after the maze: $(grep '^MiniGame\|^Player\|^Global' "$tmp/out" | tr '\n' ' ')"
    if grep -q '^Frames: ' "$tmp/out"; then fail "EXIT GAME did not end the program"; fi
    tr -d ' \n' <"$save" | grep -q '<Stage>.*<act>2</act>' || fail "the save does not hold act 2: $(head -c 400 "$save")"
    if grep -q '<I-' "$save"; then fail "the save still holds act 1's checkpoint"; fi
    # Run 3: CONTINUE as run 2; the objective notice comes about five seconds in.
    window_size 1280 720
    shot="$tmp/act2.png"
    "$starwake" -windowed -Click 450 "682,399 8,8 8,8 8,8 8,8 370,228 8,8 8,8 8,8 8,8 8,8 276,175" \
        -Report 1300 -ScreenshotAt 1300 "$shot" -Frames 1300 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q "^Act: first frame presented" "$tmp/out" || fail "CONTINUE did not start the act"
    grep '^Player: ' "$tmp/out" | tail -n 1 | awk '{ dx = $2 - 2.5; dz = $4 - 2.5; exit !(dx * dx + dz * dz < 0.01) }' ||
        fail "the player is not at the act's start: $(grep '^Player: ' "$tmp/out" | tail -n 1)"
    if grep -q '^Global Demo_MiniGames:0 Solved.CIRCUIT: 1$' "$tmp/out"; then fail "act 1's circuit is still solved"; fi
    grep -q '^Objective DEMO_OBJ_TERMINALS: 2$' "$tmp/out" ||
        fail "the act's objectives are not fresh: $(grep '^Objective ' "$tmp/out" | tr '\n' ' ')"
    # The notice's plate at the top left of the 1280 x 720 picture.
    "$pixel" -ocr "$shot" 3 "$tmp/notice.pgm" 179 40 420 60 || fail "the screenshot was not read"
    OMP_THREAD_LIMIT=1 tesseract "$tmp/notice.pgm" "$tmp/read" --psm 7 >/dev/null 2>&1 ||
        fail "tesseract did not read the picture"
    grep -q 'Act 2: Search the room again' "$tmp/read.txt" ||
        fail "act 2's objective is not read on its notice: $(tr '\n' '|' <"$tmp/read.txt")"
    ;;
wheel-objective)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    # The intro adds the objective about five seconds in (frame 300).
    "$starwake" -Episode 1 -windowed -Type 400 i -Report 399 -Report 460 -Frames 460 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep '^Objective DEMO_OBJ_OPEN_WHEEL: ' "$tmp/out" | tr '\n' ' ' | grep -q '^Objective DEMO_OBJ_OPEN_WHEEL: 2 Objective DEMO_OBJ_OPEN_WHEEL: 3 $' ||
        fail "I did not tick the wheel's step: $(grep '^Objective ' "$tmp/out" | tr '\n' ' ')"
    grep '^Objective DEMO_OBJ_FIND_CARD: ' "$tmp/out" | tail -n 1 | grep -q ': 2$' || fail "the card box's step is met"
    ;;
lights-first-press)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    window_size 1280 720
    # A card is up when its OK button's blue (880, 440) and its dark panel
    # (1000, 300, clear of the game's own panel) are both there.
    card() {
        ok=$("$pixel" "$1" 880 440 2>/dev/null) || return 1
        panel=$("$pixel" "$1" 1000 300 2>/dev/null) || return 1
        echo "$ok $panel" | awk '{ exit !(NF == 6 && $3 > $1 + 60 && $3 > 120 && $6 > $4) }'
    }
    # Walked into the terminal from its front, the intro card is open by frame
    # 190; OK (912, 480) goes down at 201 (the stroke moves there at 200), and
    # the card has faded by 222, the frame the pointer moves onto STOP (628,
    # 592). The deterministic clock and seed make that press a miss: the fail
    # card is up at 300. The last run lets go of OK over STOP, so the pointer rests there while
    # the card fades and the click on STOP comes with no motion before it.
    for press in "912,480 -Drag 222 628,592" "912,480 -ClickTap -Click 222 628,592" \
        "912,480 -Drag 222 628,592 -SlowFrames 190 240 100" "912,480>628,592 -Drag 222 628,592"; do
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed -Place -3.0 8.8 0 -Hold 4 "w*150" -Drag 200 $press \
            -ScreenshotAt 199 "$tmp/intro.png" -ScreenshotAt 222 "$tmp/gone.png" -ScreenshotAt 300 "$tmp/after.png" \
            -Report 300 -Frames 300 >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep -q '^MiniGame: LIGHTS$' "$tmp/out" || fail "the ring of lights did not open: $(grep '^MiniGame: ' "$tmp/out")"
        card "$tmp/intro.png" || fail "the intro card was not up by frame 199"
        card "$tmp/gone.png" && fail "the intro card was still up at frame 222"
        card "$tmp/after.png" ||
            fail "the first STOP after the intro card ($press) did not count: no result card at frame 300"
    done
    ;;
prompt-reach)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    # The examine box stands at (2.5, 3.5), its reach 2.5 m. The act opens on
    # the player at the box (its prompt up) and the intro (1 s of black, then
    # 3 s of letterbox, the HUD hidden): the player is put away from the box
    # meanwhile, and the frame shot comes after the intro.
    for run in "400 -Place 0 6 0" "40 -FrameMs 250 -Place 0 6 0" "200 -FrameMs 120 -Place 2 9 0" \
        "200 -FrameMs 120 -Place 0.6 9.5 0 -Hold 60 w*10"; do
        frames=${run%% *}
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed ${run#* } -Frames "$frames" -Screenshot "$tmp/reach.png" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        at=$("$pixel" "$tmp/reach.png" 512 472) || fail "the screenshot was not read"
        if near_prompt_blue "$at"; then fail "the prompt is up out of the box's reach (${run#* }, frame $frames)"; fi
    done
    ;;
calm-restore)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    # The stealth icon: the square at (800-880, 32-112) of the 1024 x 576 window.
    for ms in 250 120; do
        # Beside the Skarnthrall (at 2.4, 17.2): it charges and strikes, and 5 s
        # after the death the act restarts with the player at its start (2.5,
        # 2.5). A run repeats exactly: the first one finds the restart's frame.
        reports=""
        for f in $(seq 1 150); do reports="$reports -Report $f"; done
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed -FrameMs $ms -Place 3.2 16.7 0 $reports -Frames 150 >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        back=$(grep '^Player: ' "$tmp/out" | awk '$2 == "2.500" && $4 == "2.500" { print NR; exit }')
        [ -n "$back" ] || fail "the act did not restart at its start after the Skarnthrall's strike ($ms ms frames)"
        grep '^Player: ' "$tmp/out" | head -n $((back - 1)) | grep -q ' 3.200 -2.000 16.700 ' ||
            fail "the player was not put beside the Skarnthrall before the restart ($ms ms frames)"
        # The HUD waits for the restarted act's room to show (the intro's fade
        # and letterbox come first when no checkpoint was saved): the pictures
        # from the first frame it reports drawing it on.
        first=$(grep -a '^Player: \|^Hud: drawn ' "$tmp/out" | awk -v b="$back" \
            '/^Player: / { n++ } /^Hud: drawn 1/ && n >= b { print n; exit }')
        [ -n "$first" ] || fail "the restarted act never drew its HUD by frame 150 ($ms ms frames)"
        shots=""
        for f in $(seq "$first" $((first + 5))); do shots="$shots -ScreenshotAt $f $tmp/restart$f.png"; done
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed -FrameMs $ms -Place 3.2 16.7 0 $shots -Frames $((first + 5)) >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        shown=0
        for f in $(seq "$first" $((first + 5))); do
            at=$("$pixel" "$tmp/restart$f.png" 840 72) || fail "the screenshot of frame $f was not read"
            # Drawn (not the black of the intro's fade): green, neither red nor yellow.
            if echo "$at" | awk '{ exit !($1 + $2 + $3 > 90) }'; then
                shown=1
                echo "$at" | awk '{ exit !($2 > $1 + 60 && $2 > $3 + 60) }' ||
                    fail "the restored act's frame $f shows the stealth icon $at, not green ($ms ms frames)"
            fi
        done
        [ $shown = 1 ] || fail "the restored act's first frames with its HUD ($first to $((first + 5))) never show the stealth icon ($ms ms frames)"
    done
    ;;
profile-continue)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    window_size 1280 720
    # The main menu's OPTIONS (237, 402), the hub's PROFILES (276, 295), the
    # pointer then left in a corner. BACK's and CONTINUE's round buttons stand
    # at x 174 to 284 and 624 to 734, y 342 to 447; the places read lie clear
    # of their labels.
    for rate in "" "-FrameMs 250"; do
        rm -rf "$tmp/config/Starwake/Profiles" "$tmp/config/Starwake/LastProfile.xml"
        shot="$tmp/profiles${rate#-FrameMs }.png"
        # shellcheck disable=SC2086
        "$starwake" -windowed $rate -Type 520 "$(printf 'rovan\r')" \
            -Click 900 "237,402 10,10 10,10 10,10 10,10 276,295 10,10" -Frames 1300 -Screenshot "$shot" \
            >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        for y in 360 430; do
            back=$("$pixel" "$shot" 190 $y) || fail "the screenshot was not read"
            echo "$back" | awk '{ exit !(NF == 3 && $3 > $1 + 60 && $3 > 110) }' ||
                fail "${rate:-at 60 frames a second}, BACK at 190 $y: $back, not its blue"
            cont=$("$pixel" "$shot" 640 $y) || fail "the screenshot was not read"
            echo "$back $cont" | awk '{ d = 0; for (i = 1; i <= 3; i++) { e = $i - $(i + 3); if (e < 0) e = -e; if (e > d) d = e }
                                         exit !(NF == 6 && d <= 8) }' ||
                fail "${rate:-at 60 frames a second}, CONTINUE at 640 $y: $cont, not BACK's $back"
        done
    done
    ;;
pause-pointer)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    window_size 1280 720
    esc=$(printf '\033')
    # The panel covers x 0 to 660; a click at (300, 600), below the entries,
    # leaves the pointer there: its square's middle, x 290 to 310, y 590 to 610.
    for rate in "" "-FrameMs 250"; do
        shot="$tmp/pointer${rate#-FrameMs }.png"
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed $rate -Type 120 "$esc" -Click 260 "300,600" -Frames 300 \
            -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        panel=$("$pixel" "$shot" 400 500) || fail "the screenshot was not read"
        echo "$panel" | awk '{ exit !(NF == 3 && $1 < 60 && $3 > $1 + 20) }' ||
            fail "${rate:-at 60 frames a second}, at 400 500: $panel, not the pause panel's navy"
        for at in "295 595" "300 600" "305 605"; do
            # shellcheck disable=SC2086
            rgb=$("$pixel" "$shot" $at) || fail "the screenshot was not read"
            echo "$rgb" | awk '{ exit !(NF == 3 && $1 >= 235 && $2 >= 235 && $3 >= 235) }' ||
                fail "${rate:-at 60 frames a second}, the pointer at $at: $rgb, not its white"
        done
    done
    # The pause screen's COLLECTIONS (262, 217), then the pointer at (700, 600)
    # over the collections screen, which draws in the UI's last bucket.
    shot="$tmp/pointer-collections.png"
    "$starwake" -Episode 1 -windowed -Type 120 "$esc" -Click 260 "262,217 700,600 700,600" -Frames 420 \
        -Screenshot "$shot" >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    for at in "695 595" "700 600" "705 605"; do
        # shellcheck disable=SC2086
        rgb=$("$pixel" "$shot" $at) || fail "the screenshot was not read"
        echo "$rgb" | awk '{ exit !(NF == 3 && $1 >= 235 && $2 >= 235 && $3 >= 235) }' ||
            fail "over the collections screen, the pointer at $at: $rgb, not its white"
    done
    ;;
notice-load)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    window_size 1280 720
    # The profile reached act 2; its saved game holds act 2's start, as the
    # act menu's ACT 2 or act 1's end writes it.
    profile_at_act2 1
    mkdir -p "$profiles/SavedGames"
    printf '<?xml version="1.0"?>\n<OrvaneKilnProject>\n<Stage>\n<episode>1</episode>\n<act>2</act>\n' \
        >"$profiles/SavedGames/Episode1.xml"
    printf '<reached>2</reached>\n</Stage>\n</OrvaneKilnProject>\n' >>"$profiles/SavedGames/Episode1.xml"
    plain() { echo "$1" | awk '{ exit !(NF == 3 && $1 == 64 && $2 == 80 && $3 == 96) }'; }
    # A click every 40 frames from frame 450: CONTINUE on the profile screen,
    # the episode row, the act menu's CONTINUE at frame 890. The load screen
    # stands over the act for its first counted frames (fewer at four frames
    # a second); the notice's dark plate (38 55 71) lies at x 179 to 599, y 40
    # to 100, where the load screen shows its plain colour and, at first, the
    # front end's lighter title plate.
    for rate in "" "-FrameMs 250"; do
        # The room read about two seconds in, while the notice stands.
        room=1000
        [ -z "$rate" ] || room=915
        shots="" load=0
        for frame in 891 893 895 897 900 905 910 915 920 925 930; do
            shots="$shots -ScreenshotAt $frame $tmp/load-$frame.png"
        done
        # shellcheck disable=SC2086
        "$starwake" -windowed $rate \
            -Click 450 "682,399 8,8 8,8 8,8 8,8 370,228 8,8 8,8 8,8 8,8 8,8 276,175" $shots \
            -ScreenshotAt $room "$tmp/room.png" -Frames $room >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep -q "^Act: first frame presented" "$tmp/out" || fail "CONTINUE did not start the act"
        for frame in 891 893 895 897 900 905 910 915 920 925 930; do
            at=$("$pixel" "$tmp/load-$frame.png" 100 300) || fail "the screenshot was not read"
            plain "$at" || continue
            load=$((load + 1))
            for y in 50 70 90; do
                x=190
                while [ $x -le 590 ]; do
                    at=$("$pixel" "$tmp/load-$frame.png" $x $y) || fail "the screenshot was not read"
                    echo "$at" | awk '{ exit !(NF == 3 && $1 + $2 + $3 >= 200) }' ||
                        fail "${rate:-at 60 frames a second}, frame $frame, at $x $y: $at, the notice's dark plate over the load screen"
                    x=$((x + 40))
                done
            done
        done
        [ "$load" -gt 0 ] || fail "${rate:-at 60 frames a second}, no picture shows the load screen"
        "$pixel" -ocr "$tmp/room.png" 3 "$tmp/notice.pgm" 179 40 420 60 || fail "the screenshot was not read"
        OMP_THREAD_LIMIT=1 tesseract "$tmp/notice.pgm" "$tmp/read" --psm 7 >/dev/null 2>&1 ||
            fail "tesseract did not read the picture"
        grep -q 'Act 2: Search the room again' "$tmp/read.txt" ||
            fail "${rate:-at 60 frames a second}, act 2's objective is not read on its notice: $(tr '\n' '|' <"$tmp/read.txt")"
    done
    ;;
drawn-click)
    command -v python3 >/dev/null 2>&1 || fail "python3 is not installed (tools/install-deps.sh installs it)"
    xdotool_display 1280x800
    window_size 1024 576
    # The profile typed and the episode row clicked as the click-after-act run
    # does; every frame from 950 on is held 250 ms, the clock's frame.
    "$starwake" -windowed -FrameMs 250 -Type 520 "$(printf 'rovan\r')" -ClickTap -Click 900 "296,183" \
        -SlowFrames 950 1000000 250 -Announce 950 >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    focus_at_frame 950
    eval "$(xdotool getwindowgeometry --shell "$window")"
    click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
    # The act plays once Escape brings the pause screen: RESUME's letters
    # drawn (over the room, the panel's first frame clear).
    pause_until_resume_drawn
    # The RESUME row's right end, 70 pixels right of the word's.
    click_at 290 141
    # Past the opening's second frame, where the panel shows.
    sleep 0.5
    pause_panel 8 none || fail "a click at the RESUME row's right end, as soon as RESUME was drawn, did not resume"
    sleep 1
    xdotool key Escape
    # QUIT TO MENU's letters.
    seen 8 155 197 116 18 60 "$letters" || fail "Escape did not bring the pause screen again"
    click_at 200 205
    # The question's dark slate panel, right of the pause panel.
    slate='abs(r - 32) < 14 and abs(g - 40) < 14 and abs(b - 56) < 14'
    seen 8 620 150 3 3 9 "$slate" ||
        fail "a click on QUIT TO MENU as soon as it was drawn brought no question"
    # YES, once the question takes input (its half-second opening), then the
    # pointer over EPISODE 2's row while the act ends: the press that follows
    # comes with no motion.
    sleep 1.5
    click_at 728 380
    seen 8 620 150 3 3 none "$slate" || fail "YES on the question did nothing"
    xdotool mousemove --window "$window" 296 183
    # EPISODE 2's letters on the main menu.
    seen 120 266 160 72 16 30 "$letters" || fail "the main menu did not come back after QUIT TO MENU"
    xdotool click 1
    # The act starts (no checkpoint): the menu and its letters go.
    seen 8 266 160 72 16 none "$letters" ||
        fail "a click on EPISODE 2 as soon as the main menu drew it did not open the act"
    kill -TERM $pid
    wait $pid
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
    ;;
box-walk-into)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    # Each walk: the box (the crates' bodies by the name "-Report" gives them,
    # the keypad terminal's box by its centre x z), its half width, and the
    # place 2.2 m before it from which "w" walks into it (x z heading). The
    # dark-blue crate is met near its corner, as a player walking past it does.
    for box in "Demo_Box_Blue:0 0.5 -0.7 6.3 0" "Demo_Box_Red:0 0.5 1.5 6.3 0" "-3.0,7.0 0.3 -3.0 4.8 0"; do
        set -- $box
        name=$1 half=$2 px=$3 pz=$4 heading=$5
        # Frame length in ms, the frame the walk starts (the crates at rest: at
        # four frames a second the physics runs a fifth of the clock), the
        # frames "w" is held (the box reached, then 3 s against it) and
        # between reports.
        for rate in "250 40 40 2" "16 200 300 15"; do
            set -- $rate
            ms=$1 walk_at=$2 walk=$3 every=$4
            end=$((walk_at + walk + 2))
            reports=""
            for f in $(seq "$walk_at" "$every" "$end"); do reports="$reports -Report $f"; done
            # shellcheck disable=SC2086
            "$starwake" -Episode 1 -windowed -FrameMs "$ms" -Place "$px" "$pz" "$heading" -Hold "$walk_at" "w*$walk" \
                $reports -Frames "$end" >"$tmp/out" 2>"$tmp/err"
            expect_status $? 0
            where="the box $name at $ms ms a frame"
            # Per report: the player's x y z, the camera's height, the box's x z.
            grep -a '^Player: \|^Camera: \|^Body: ' "$tmp/out" | awk -v name="$name" '
                /^Player: / { x = $2; y = $3; z = $4 }
                /^Camera: / { c = $3 }
                /^Body: / && $5 == name { bx = $2; bz = $4 }
                /^Camera: / && name ~ /,/ { split(name, at, ","); bx = at[1]; bz = at[2] }
                /^Body: / && $5 == name { print x, y, z, c, bx, bz }
                /^Camera: / && name ~ /,/ { print x, y, z, c, bx, bz }' >"$tmp/walk"
            [ "$(wc -l <"$tmp/walk")" -ge 10 ] || fail "$where: no reports: $(cat "$tmp/out")"
            awk '$2 < -2.02 || $2 > -1.98' "$tmp/walk" | head -n 1 | grep -q . &&
                fail "$where: the player's feet left the floor (at -2): x y z, camera y, box x z: $(tr '\n' ' ' <"$tmp/walk")"
            awk '$4 < $2 + 1.0' "$tmp/walk" | head -n 1 | grep -q . &&
                fail "$where: the camera came below the player's waist: $(tr '\n' ' ' <"$tmp/walk")"
            # The body stops at the box's face: never inside it, and it got there.
            awk -v h="$half" '{ d = sqrt(($1 - $5) ^ 2 + ($3 - $6) ^ 2); if (NR == 1 || d < m) m = d }
                              END { exit !(m > h + 0.375 - 0.1 && m < h + 0.375 + 0.4) }' "$tmp/walk" ||
                fail "$where: the body did not stop at the box's face: $(tr '\n' ' ' <"$tmp/walk")"
        done
    done
    ;;
skarnmite-seen)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    # It crouches at x -1, z 5, facing the front. The player starts 2.45 m
    # from it on the line through 1.5 m before it, heading 50 degrees to its
    # left: the follow camera behind the player then shows it right of the
    # body, not behind it. "w" held half a second walks the player up; it
    # stands by frame 500.
    # It notices the player as the walk ends and rears; once its guard delay
    # has run out it attacks, which (no trigger here) does nothing more: it
    # stays reared while the player still stands there.
    "$starwake" -Episode 1 -windowed -Place -1.92 2.73 -50 -Hold 450 "w*30" -Report 640 \
        -ScreenshotAt 440 "$tmp/calm.png" -ScreenshotAt 600 "$tmp/reared.png" -ScreenshotAt 700 "$tmp/settled.png" \
        -Frames 705 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep '^Player: ' "$tmp/out" | tail -n 1 | awk '{ dx = $2 + 1; dz = $4 - 5; d = sqrt(dx * dx + dz * dz)
        exit !(d > 1.2 && d < 1.8) }' || fail "the player did not stop 1.5 m before it: $(grep '^Player: ' "$tmp/out")"
    # Its lit olive green (the shell's faces and the belly's edges), right of
    # the player's body: count, left, top, right, bottom.
    body() { "$pixel" -near "$1" 85 95 40 30 560 330 220 170 || fail "the screenshot was not read"; }
    calm=$(body "$tmp/calm.png")
    reared=$(body "$tmp/reared.png")
    settled=$(body "$tmp/settled.png")
    echo "$calm" | awk '{ exit !($1 >= 100) }' || fail "calm, its shell is not drawn: $calm (count left top right bottom)"
    echo "$reared" | awk '{ exit !($1 >= 1000) }' ||
        fail "standing before it, its colour shows on $reared (count left top right bottom): hidden or washed out"
    # Seen from where the player stands: after its guard delay it is still
    # drawn reared, its top where it stood as it reared.
    echo "$reared $settled" | awk '{ exit !($6 >= 100 && $8 - $3 <= 10) }' ||
        fail "it did not stay reared where the player sees it: reared $reared, later $settled (count left top right bottom)"
    ;;
resume-look)
    command -v python3 >/dev/null 2>&1 || fail "python3 is not installed (tools/install-deps.sh installs it)"
    # A screen far wider than the window, as mouse-look's: the pointer's way to
    # the right leaves the window but not the screen.
    xdotool_display 4000x800
    window_size 1024 576
    # $degrees: how far the camera turns for 1920 pixels of the mouse's motion
    # to the right (from RESUME a free pointer would leave the window after 734
    # of them), over the motion and the $settle frames after it.
    turn_for_1920() {
        from=$(cameras)
        moves=""
        for i in $(seq 1 128); do moves="$moves mousemove_relative -- 15 0 sleep 0.03"; done
        # shellcheck disable=SC2086
        xdotool $moves
        to=$(($(cameras) + settle / 5))
        i=0
        while [ "$(cameras)" -lt $to ]; do
            [ $i -lt 1200 ] || fail "at $rate frames a second, the act stopped reporting"
            sleep 0.1
            i=$((i + 1))
        done
        degrees=$(turned "$from" $to)
    }
    resume() {
        pause_until_resume_drawn
        xdotool mousemove --window "$window" 290 141 click 1
        pause_panel 30 none || fail "at $rate frames a second, RESUME, clicked as soon as it was drawn, did not resume"
    }
    # At 60 frames a second and at 4 (the clock's frame and each frame held
    # 250 ms); at each the act shows at a frame of its opening shot.
    for rate in 60 4; do
        slow="" settle=60 shows=60
        [ $rate -eq 60 ] || slow="-FrameMs 250 -SlowFrames 1 1000000 250" settle=25 shows=8
        reports=""
        for f in $(seq $shows 5 40000); do reports="$reports -Report $f"; done
        # The player put a metre before the gold pillar; the last run's output
        # goes first, or its announced frame would be found in it.
        rm -f "$tmp/out"
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed -Place -4.6 12 0 $slow -Announce $shows $reports >"$tmp/out" 2>"$tmp/err" &
        pid=$!
        focus_at_frame $shows
        eval "$(xdotool getwindowgeometry --shell "$window")"
        # Paused as soon as the act shows, under its opening shot, as a player may.
        resume
        until_the_mouse_turns_the_camera
        turn_for_1920
        before=$degrees
        resume
        # A moment after the panel has gone.
        sleep 0.5
        turn_for_1920
        after=$degrees
        kill -TERM $pid
        wait $pid
        status=$?
        pid=""
        [ "$status" -eq 0 ] || fail "at $rate frames a second, exit status $status"
        echo "at $rate frames a second, 1920 pixels turned the camera $before degrees, $after right after RESUME"
        [ "$before" -ge 90 ] || fail "at $rate frames a second, 1920 pixels turned the camera only $before degrees"
        # A pointer left free by RESUME stops at the window's edge, 734 pixels
        # on: 40 % of the turn. On a loaded machine the clock's frames grow
        # long and the camera's turn speed caps each frame's share of a
        # motion, so two fault-free turns can differ by a third.
        [ $((after * 2)) -ge "$before" ] || fail "at $rate frames a second, right after RESUME 1920 pixels" \
            "turned the camera $after degrees, $before before the pause"
    done
    ;;
climb-ledge)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    # The ledge's face toward the room stands at x 6.8, over z 0.1 to 1.9; its
    # top is 1 m above the floor (at -2). Heading -90 faces +x.
    face=6.8
    # Frame length in ms, the frame the walk starts, the frames "w" is held
    # (the face reached, then 3 s against it), between reports, and the
    # frames after the climb before "s" walks back off the top, and its hold.
    for rate in "250 40 40 2 10 30" "16 200 300 15 60 120"; do
        set -- $rate
        ms=$1 walk_at=$2 walk=$3 every=$4 settle=$5 back=$6
        # As -Hold counts: "q" goes down five frames after "w" is let go, "s"
        # after the settling frames behind it.
        key=$((walk_at + walk + 6))
        off=$((key + 3 + settle))
        end=$((off + back + 2 * every))
        reports=""
        for f in $(seq "$walk_at" "$every" "$end"); do reports="$reports -Report $f"; done
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed -FrameMs "$ms" -Place 5.3 1.0 -90 \
            -Hold "$walk_at" "w*$walk .*4 q*2 .*$settle s*$back" $reports -Frames "$end" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        # Per report: its frame, the player's x y z and whether the climb prompt is up.
        grep -a '^Player: \|^Hud: climb ' "$tmp/out" | awk -v at="$walk_at" -v every="$every" '
            /^Player: / { x = $2; y = $3; z = $4 }
            /^Hud: climb / { print at + n * every, x, y, z, $3; n++ }' >"$tmp/walk"
        where="at $ms ms a frame (frame x y z prompt: $(tr '\n' ',' <"$tmp/walk"))"
        [ "$(awk -v k="$key" '$1 < k' "$tmp/walk" | wc -l)" -ge 10 ] || fail "no reports $where"
        awk -v k="$key" '$1 < k && ($3 < -2.02 || $3 > -1.98)' "$tmp/walk" | head -n 1 | grep -q . &&
            fail "the player's feet left the floor walking into the ledge $where"
        # Just before the key: at the face, never in it, and the prompt up.
        before=$(awk -v k="$key" '$1 < k' "$tmp/walk" | tail -n 1)
        echo "$before" | awk -v f="$face" '{ exit !($2 > f - 0.7 && $2 < f - 0.2 && $5 == 1) }' ||
            fail "the player did not stand at the ledge's face with the climb prompt up before the key $where"
        # After it: on the top, about a metre further in, the prompt gone.
        awk -v o="$off" '$1 < o' "$tmp/walk" | tail -n 1 | awk -v b="$(echo "$before" | cut -d' ' -f2)" -v f="$face" \
            '{ exit !($3 > -1.05 && $3 < -0.95 && $2 > b + 0.8 && $2 > f && $2 < 8 && $4 > 0.1 && $4 < 1.9 && $5 == 0) }' ||
            fail "the interact key did not put the player on the ledge's top $where"
        # Walked back off the top: down on the floor and on its way, not held at the edge.
        tail -n 1 "$tmp/walk" | awk -v f="$face" '{ exit !($3 > -2.02 && $3 < -1.98 && $2 < f - 1) }' ||
            fail "walking off the ledge's top did not bring the player down onto the floor and away $where"
    done
    ;;
act-end-panel-maze | act-end-panel-circuit)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    esc=$(printf '\033')
    circuit_wires
    save="$tmp/config/Starwake/Profiles/rovan_Profile/SavedGames/Episode1.xml"
    # Run 1 solves the other game (its checkpoint) and leaves by EXIT GAME;
    # run 2 CONTINUEs there (a click every 40 frames from frame 450: CONTINUE
    # on the profile screen, the episode row, the act menu's CONTINUE), the
    # player put before the last game's terminal, walks in, OK on its intro
    # panel (730, 379) and solves it.
    resume="545,319 8,8 8,8 8,8 8,8 296,182 8,8 8,8 8,8 8,8 8,8 221,140"
    if [ "$case_name" = act-end-panel-maze ]; then
        play_to_circuit_checkpoint
        expect_status $? 0
        last="-Place 1.5 13.0 56 -Hold 1350 w*200 -Drag 1650 730,379 -Drag 1710 $(maze_way)"
        solved=2170
    else
        # A new profile, the episode row (the act starts at 911), the player
        # put before the assembly terminal walks in; the maze, its result's
        # OK and EXIT GAME.
        "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -ClickTap -Click 900 "296,183" \
            -Place 1.5 13.0 56 -Hold 1240 "w*200" -Drag 1540 "730,379" -Drag 1600 "$(maze_way)" \
            -Drag 2200 "730,379" -Hold 2300 "$esc*2" -Drag 2380 "195,239 728,380" \
            -Frames 2600 >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        # The wires' two strokes as one -Drag gives them (the red 40 frames
        # after the blue's end).
        last="-Place -3.3 1.0 90 -Hold 1350 w*150 -Drag 1600 730,380 -Drag 1660 ${blue#>} -Drag 1713 ${red#>}"
        solved=1740
    fi
    grep -q '<I-' "$save" || fail "the first game saved no checkpoint: $(grep '^Global ' "$tmp/out" | tr '\n' ' ')"
    # The result panel, read twice over three seconds after the game is won
    # (the panel's text on its dark plate, the 1024 x 576 window's 192-832 x
    # 144-432), then its OK; in act 2 Escape and RESUME (224, 141) twice, and a
    # click in the middle of the screen.
    ok=$((solved + 240))
    act2=$((ok + 400))
    # shellcheck disable=SC2086
    "$starwake" -windowed -Click 450 "$resume" $last -ScreenshotAt $((solved + 40)) "$tmp/result-a.png" \
        -ScreenshotAt $((ok - 10)) "$tmp/result-b.png" -Drag $ok "730,379" \
        -Hold $act2 "$esc*2" -Drag $((act2 + 80)) "224,141" -ScreenshotAt $((act2 + 160)) "$tmp/resume-a.png" \
        -Hold $((act2 + 200)) "$esc*2" -Drag $((act2 + 280)) "224,141" -ScreenshotAt $((act2 + 360)) "$tmp/resume-b.png" \
        -Report $((act2 + 360)) -Drag $((act2 + 370)) "512,288" -Report $((act2 + 400)) \
        -Frames $((act2 + 400)) >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # <picture> <name>: the words Tesseract reads on the panel's place.
    panel_words() {
        "$pixel" -ocr "$1" 2 "$tmp/$2.pgm" 192 144 640 288 || fail "the screenshot $1 was not read"
        OMP_THREAD_LIMIT=1 tesseract "$tmp/$2.pgm" "$tmp/$2" --psm 6 >/dev/null 2>&1 ||
            fail "tesseract did not read the picture"
        tr '\n' ' ' <"$tmp/$2.txt"
    }
    for shot in result-a result-b; do
        words=$(panel_words "$tmp/$shot.png" "$shot")
        echo "$words" | grep -q 'Success' ||
            fail "the last game's result panel was not up to read ($shot): \"$words\" read"
    done
    grep '^Player: ' "$tmp/out" | tail -n 1 | awk '{ dx = $2 - 2.5; dz = $4 - 2.5; exit !(dx * dx + dz * dz < 0.01) }' ||
        fail "act 2 did not start after the last game: $(grep '^MiniGame\|^Player\|^Global' "$tmp/out" | tr '\n' ' ')"
    tr -d ' \n' <"$save" | grep -q '<Stage>.*<act>2</act>' || fail "the save does not hold act 2: $(head -c 400 "$save")"
    for shot in resume-a resume-b; do
        words=$(panel_words "$tmp/$shot.png" "$shot")
        if echo "$words" | grep -q 'Success\|assembled\|circuit is closed'; then
            fail "act 1's result panel came back in act 2 after RESUME ($shot): \"$words\" read"
        fi
    done
    # Before the click and after it: no pop-up open, and none drawn over the room.
    [ "$(grep -c '^Popup: open 0 drawn 0$' "$tmp/out")" -eq 2 ] ||
        fail "a panel stands over act 2's room: $(grep '^Popup: ' "$tmp/out" | tr '\n' ' ')"
    ;;
intro-after-quit)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    esc=$(printf '\033')
    # A new profile, the episode row (the act starts at 911); the game-hold
    # run's walk into the circuit's terminal (the card's pop-up closed on the
    # way), OK on its intro panel; Escape over the board, QUIT TO MENU (224,
    # 206) and YES; the episode row starts the act again, and the continue
    # run's walk (the card gone) leads into the same terminal.
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" -ClickTap -Click 900 "296,183" \
        -Hold 1240 "a*60 .*10 $esc*2 .*40 d*130 w*235" -Drag 1810 "730,380" -Report 1700 \
        -Hold 1900 "$esc*2" -Drag 1980 "224,206 728,380" -Drag 2250 "296,183" \
        -Hold 2590 "a*60 .*32 d*175 w*225" -ScreenshotAt 3000 "$tmp/again.png" -Report 3000 \
        -Frames 3000 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    [ "$(grep -c '^MiniGame: CIRCUIT$' "$tmp/out")" -eq 2 ] ||
        fail "the circuit's terminal was not open both times: $(grep '^MiniGame: \|^Player: ' "$tmp/out" | tr '\n' ' ')"
    grep -q "^Act: first frame presented" "$tmp/out" || fail "the act did not start"
    "$pixel" -ocr "$tmp/again.png" 2 "$tmp/again.pgm" 192 144 640 288 || fail "the screenshot was not read"
    OMP_THREAD_LIMIT=1 tesseract "$tmp/again.pgm" "$tmp/again" --psm 6 >/dev/null 2>&1 ||
        fail "tesseract did not read the picture"
    grep -q 'Circuit' "$tmp/again.txt" && grep -q 'Drag each wire' "$tmp/again.txt" ||
        fail "the circuit walked into again after QUIT TO MENU did not open on its intro panel: $(tr '\n' '|' <"$tmp/again.txt")"
    ;;
episode-act-menu)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    esc=$(printf '\033')
    # Started with "-Episode 1" and no profile: Escape held two frames at 300
    # opens the pause screen, its QUIT TO MENU (224, 206) and the question's
    # YES (728, 380) at 510. The main menu is back once the episode row's lamp
    # is green (as click-after-act finds it): a first run finds the frame.
    shots=""
    for f in $(seq 560 10 1300); do shots="$shots -ScreenshotAt $f $tmp/back-$f.png"; done
    green() {
        at=$("$pixel" "$1" 256 183 2>/dev/null) || return 1
        echo "$at" | awk '{ exit !(NF == 3 && $2 > 200 && $1 < 100) }'
    }
    # shellcheck disable=SC2086
    "$starwake" -Episode 1 -windowed -Hold 300 "$esc*2" -Drag 510 "224,206 728,380" $shots -Frames 1300 \
        >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    back=""
    for f in $(seq 560 10 1300); do
        if green "$tmp/back-$f.png"; then back=$f; break; fi
    done
    [ -n "$back" ] || fail "the main menu did not come back after QUIT TO MENU"
    # This run has seen act 1 alone and saved no game: the episode row starts
    # act 1 at once, as for a profile that has reached act 1 alone; no act
    # menu offers acts 2 and 3. Seven seconds on, the act's stealth icon is
    # up (green, the player unseen at the start), where the menus show none.
    tries=0
    while :; do
        click=$((back + 30))
        rm -rf "$tmp/config/Starwake/Profiles" "$tmp/config/Starwake/LastProfile.xml"
        "$starwake" -Episode 1 -windowed -Hold 300 "$esc*2" -Drag 510 "224,206 728,380" -Drag $click "296,183" \
            -ScreenshotAt $((click - 1)) "$tmp/before-click.png" -ScreenshotAt $((click + 420)) "$tmp/after.png" \
            -Frames $((click + 420)) >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        green "$tmp/before-click.png" && break
        tries=$((tries + 1))
        [ $tries -lt 3 ] || fail "the main menu was not back by frame $click in three runs"
        back=$((back + 30))
    done
    icon=$("$pixel" "$tmp/after.png" 840 70) || fail "the screenshot was not read"
    echo "$icon" | awk '{ exit !(NF == 3 && $2 > 180 && $1 < 120 && $3 < 120) }' ||
        fail "after an -Episode 1 start and QUIT TO MENU, the episode row did not start act 1 at once" \
            "(an act menu offering acts not reached?): $icon where the stealth icon stands"
    ;;
skarnmite-stand)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    # It crouches at x -1, z 5, facing the front. The player walks from the
    # act's start toward it and stands 1.75 m before it, 30 degrees off its
    # front: the follow camera behind the player shows it left of the body.
    # Twenty pictures 0.5 s apart, from 2.5 s after the walk, over 10 s.
    shots=""
    for f in $(seq 660 30 1230); do shots="$shots -ScreenshotAt $f $tmp/stand-$f.png"; done
    # shellcheck disable=SC2086
    "$starwake" -Episode 1 -windowed -Place 2.5 2.5 69.4 -Hold 450 "w*62" -Report 660 -Report 1230 $shots \
        -Frames 1231 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep '^Player: ' "$tmp/out" | awk '{ dx = $2 + 1; dz = $4 - 5; d = sqrt(dx * dx + dz * dz)
        if (NR == 1) { x = $2; z = $4 } else if (($2 - x) ^ 2 + ($4 - z) ^ 2 > 0.0025) exit 1
        if (!(d > 1.5 && d < 2 && dz < 0)) exit 1 }' ||
        fail "the player did not stand 1.5 to 2 m before it: $(grep '^Player: ' "$tmp/out")"
    # Its lit olive green left of the body (count, left, top, right, bottom):
    # crouched, as it lies before it has noticed anybody, its top is drawn at
    # row 406 to 413 from there; reared, its front lifted, at 365 to 371.
    for f in $(seq 660 30 1230); do
        at=$("$pixel" -near "$tmp/stand-$f.png" 85 95 40 30 320 340 130 130) || fail "the screenshot was not read"
        echo "$at" | awk '{ exit !($1 >= 500 && $3 <= 390) }' ||
            fail "at frame $f, standing 1.75 m before it, it is not reared: $at (count left top right bottom)"
        # The stealth icon amber while its guard delay runs, then red: it has
        # noticed the player, and it stays alarmed while the player stands there.
        rgb=$("$pixel" "$tmp/stand-$f.png" 840 70) || fail "the screenshot was not read"
        echo "$rgb" | awk -v f=$f '{ exit !(NF == 3 && $1 > 180 && $3 < 100 && ($2 < 100 || f < 720)) }' ||
            fail "at frame $f the stealth icon is not red (amber before frame 720): $rgb"
    done
    ;;
pointer-hotspot)
    command -v python3 >/dev/null 2>&1 || fail "python3 is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    # The 800 x 600 window stands in the middle of the 1280 x 800 screen, at
    # (240, 100); the pointer's square is 16 to 17 pixels a side there.
    xdotool_display 1280x800
    white='r >= 235 and g >= 235 and b >= 235'
    is_white() { echo "$1" | awk '{ exit !(NF == 3 && $1 >= 235 && $2 >= 235 && $3 >= 235) }'; }
    # <picture> <x> <y>: the square is drawn with its middle there, white
    # within 5 pixels all round it and not 10 pixels out on any side.
    square_in() {
        for at in "0 0" "-5 -5" "5 -5" "-5 5" "5 5"; do
            set -- "$1" "$2" "$3" $at
            rgb=$("$pixel" "$1" $(($2 + $4)) $(($3 + $5))) || fail "the screenshot was not read"
            is_white "$rgb" || return 1
        done
        for at in "-10 0" "10 0" "0 -10" "0 10"; do
            set -- "$1" "$2" "$3" $at
            rgb=$("$pixel" "$1" $(($2 + $4)) $(($3 + $5))) || fail "the screenshot was not read"
            is_white "$rgb" && return 1
        done
        return 0
    }
    # The same watched on the screen (window pixels).
    square_seen() {
        seen 8 $(($1 - 5)) $(($2 - 5)) 11 11 121 "$white" && seen 2 $(($1 + 10)) $(($2 - 5)) 1 11 none "$white" &&
            seen 2 $(($1 - 10)) $(($2 - 5)) 1 11 none "$white" && seen 2 $(($1 - 5)) $(($2 + 10)) 11 1 none "$white" &&
            seen 2 $(($1 - 5)) $(($2 - 10)) 11 1 none "$white"
    }
    # A fresh start, the pointer put on the screen before the program starts
    # and never moved: the first picture of the profile screen (the blue of
    # its QUIT disc at (58, 320) fading in, after the splash: about frame 310,
    # at four frames a second about 30) shows the pointer where it rests.
    # "<ms a frame, - the default> <first> <step> <last picture>"
    for run in "- 250 2 400" "250 10 1 70"; do
        # shellcheck disable=SC2086
        set -- $run
        rate=""
        [ "$1" = - ] || rate="-FrameMs $1"
        frames=$(seq "$2" "$3" "$4")
        rm -rf "$tmp/config/Starwake/Profiles" "$tmp/config/Starwake/LastProfile.xml" "$tmp"/first-*.png
        xdotool mousemove $((240 + 600)) $((100 + 480))
        shots=""
        for frame in $frames; do shots="$shots -ScreenshotAt $frame $tmp/first-$frame.png"; done
        last=$(echo "$frames" | tail -n 1)
        # shellcheck disable=SC2086
        "$starwake" -windowed $rate $shots -Frames "$last" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        first=""
        for frame in $frames; do
            rgb=$("$pixel" "$tmp/first-$frame.png" 58 320) || fail "the screenshot was not read"
            if echo "$rgb" | awk '{ exit !(NF == 3 && $3 > $1 + 8) }'; then first=$frame; break; fi
        done
        [ -n "$first" ] || fail "${rate:-at 60 frames a second}, no picture shows the profile screen"
        square_in "$tmp/first-$first.png" 600 480 ||
            fail "${rate:-at 60 frames a second}, the profile screen's first picture (frame $first) shows no pointer with its middle at 600 480"
    done
    # The display screen's QUALITY list opened (the main menu's OPTIONS, the
    # hub's DISPLAY, then QUALITY's box, at layout (237, 402), (236, 215),
    # (548, 212); in this window x (layout - 160) / 1.2, y layout / 1.2).
    # HIGH, its third line, spans layout y 273.5 to 297.5; the middle of its
    # lowest 4 pixels is window y 246, toward the line's right end at x 390:
    # the square is drawn with its middle there, and a click there takes HIGH
    # (quality 2 in the settings file at once), not VERY HIGH below it. At 60
    # frames a second and at 4 (the clock's 250 ms and each frame held so).
    for rate in "" "-FrameMs 250 -SlowFrames 1300 1000000 250"; do
        # The last run's output goes first, or its announced frame would be
        # found in it before this run's opens the file afresh.
        rm -rf "$tmp/config/Starwake/Profiles" "$tmp/config/Starwake/LastProfile.xml" "$tmp/out"
        window_size 800 600
        # shellcheck disable=SC2086
        "$starwake" -windowed $rate -Type 520 "$(printf 'rovan\r')" \
            -Click 900 "64,335 8,8 8,8 8,8 8,8 63,179 8,8 8,8 8,8 323,177" -Announce 1300 >"$tmp/out" 2>"$tmp/err" &
        pid=$!
        focus_at_frame 1300
        eval "$(xdotool getwindowgeometry --shell "$window")"
        # The open list's plate beside the pointer's place.
        seen 8 404 240 3 3 9 'abs(r - 11) < 10 and abs(g - 30) < 10 and abs(b - 60) < 12' ||
            fail "${rate:-at 60 frames a second}, the QUALITY list did not open"
        xdotool mousemove --window "$window" 390 246
        square_seen 390 246 ||
            fail "${rate:-at 60 frames a second}, the pointer moved to 390 246 is not drawn with its middle there"
        xdotool click 1
        i=0
        while [ $i -lt 100 ] && ! grep -q '<m_uiGraphicsQuality>[23]<' "$tmp/config/Starwake/settings.xml"; do
            sleep 0.1
            i=$((i + 1))
        done
        quality=$(sed -n 's/.*<m_uiGraphicsQuality>\([0-9]*\)<.*/\1/p' "$tmp/config/Starwake/settings.xml")
        [ "$quality" = 2 ] ||
            fail "${rate:-at 60 frames a second}, a click low on HIGH's line chose quality ${quality:-none}, not HIGH (2)"
        kill -TERM $pid
        wait $pid
        status=$?
        pid=""
        [ "$status" -eq 0 ] || fail "exit status $status"
    done
    ;;
controls-list)
    command -v python3 >/dev/null 2>&1 || fail "python3 is not installed (tools/install-deps.sh installs it)"
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    window_size 1280 720
    # The main menu's OPTIONS (237, 402), the hub's CONTROLS (248, 176), INVERT
    # X's box (549, 354) at frame 1260, then a click beside the open list
    # (900, 600) at 1300; the pictures: the list open at 1290, closed at 1340.
    open="$tmp/controls-open.png"
    shot="$tmp/controls-closed.png"
    "$starwake" -windowed -Type 520 "$(printf 'rovan\r')" \
        -Click 900 "237,402 10,10 10,10 10,10 10,10 248,176 10,10 10,10 10,10 549,354 900,600" \
        -ScreenshotAt 1290 "$open" -ScreenshotAt 1340 "$shot" -Frames 1400 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    profile="$tmp/config/Starwake/Profiles/rovan_Profile/rovan_Profile.xml"
    [ -f "$profile" ] || fail "no profile was written"
    # Open: INVERT X's box (y 341 to 368) still reads OFF (its word, left of
    # the pointer left on the box); the list's ON and OFF lines hang below it
    # (y 368 to 392 and 392 to 416).
    box=$(read_line "$open" 444,342,90,26)
    [ "$box" = OFF ] || fail "INVERT X's box with its list open reads \"$box\", not OFF"
    line=$(read_line "$open" 444,369,150,22)
    [ "$line" = ON ] || fail "below INVERT X's box, the list's first line reads \"$line\", not ON"
    line=$(read_line "$open" 444,393,150,22)
    [ "$line" = OFF ] || fail "below INVERT X's box, the list's second line reads \"$line\", not OFF"
    # The click beside it closed the list with nothing changed: the box
    # reads OFF, the bar under the list shows again, and the profile written
    # as the screen closes keeps the inversion off.
    box=$(read_line "$shot" 444,342,90,26)
    [ "$box" = OFF ] || fail "INVERT X's box after a click beside its list reads \"$box\", not OFF"
    # The list's panel (26 44 72 as drawn) right of its first line's word, open, then gone.
    panel() { echo "$1" | awk '{ exit !(NF == 3 && ($1 - 26)^2 < 100 && ($2 - 44)^2 < 100 && ($3 - 72)^2 < 100) }'; }
    rgb=$("$pixel" "$open" 620 374) || fail "the screenshot was not read"
    panel "$rgb" || fail "the open list's panel is not at 620 374: $rgb"
    rgb=$("$pixel" "$shot" 620 374) || fail "the screenshot was not read"
    panel "$rgb" && fail "a click beside the open list left it open: its panel at 620 374"
    invert=$(sed -n '/<m_bInvertMouseX>/,/<\/m_bInvertMouseX>/s/.*<Value>\([0-9]*\)<.*/\1/p' "$profile")
    [ "$invert" = 0 ] || fail "the profile holds INVERT X as \"$invert\", not 0 (off)"
    ;;
beacon-panel)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    window_size 1280 720
    # Walked into the beacon's terminal from +x, OK (912, 480) on its intro
    # card: in play the scope's screen stands in front of the player's head and
    # the lit floor. Its area left of the signal meter (x 300 to 890, y 182 to
    # 388) is the screen's own colour, as left of the traces (305, 285),
    # everywhere but on the traces and the danger lines (a few thousand pixels).
    "$starwake" -Episode 1 -windowed -Place -3.3 5.0 90 -Hold 4 "w*150" -Drag 200 "912,480" \
        -ScreenshotAt 300 "$tmp/play-300.png" -ScreenshotAt 360 "$tmp/play-360.png" -Report 360 -Frames 360 \
        >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    grep -q '^MiniGame: BEACON$' "$tmp/out" || fail "the beacon did not open: $(grep '^MiniGame: ' "$tmp/out")"
    for frame in 300 360; do
        face=$("$pixel" "$tmp/play-$frame.png" 305 285) || fail "the screenshot was not read"
        echo "$face" | awk '{ exit !(NF == 3 && $1 + $2 + $3 < 240) }' ||
            fail "frame $frame: the scope's screen left of the traces reads $face, not its dark face"
        # shellcheck disable=SC2086
        near=$("$pixel" -near "$tmp/play-$frame.png" $face 12 300 182 590 206 | cut -d' ' -f1) ||
            fail "the screenshot was not read"
        [ "$near" -ge 114000 ] ||
            fail "frame $frame: only $near of 121540 pixels of the scope's screen are its colour ($face): the room shows through"
    done
    ;;
hud-first)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    # A 640 x 360 window (the pictures are smaller): the room's lit floor at
    # (100, 250), (500, 280) and (320, 225); before the room shows they are
    # black (the intro's cut) or the load screen's plain colour.
    window_size 640 360
    room() {
        n=0
        for at in "100 250" "500 280" "320 225"; do
            # shellcheck disable=SC2086
            rgb=$("$pixel" "$1" $at) || fail "the screenshot was not read"
            if echo "$rgb" | awk '{ exit !(NF == 3 && $1 + $2 + $3 > 150 && !($1 == 64 && $2 == 80 && $3 == 96)) }'; then
                n=$((n + 1))
            fi
        done
        [ "$n" -ge 2 ]
    }
    # Frames <from> to <to>, a picture and a report each: the first picture that
    # shows the room, and the first frame whose report has an icon, a prompt or
    # the notice drawn (its picture is the next one). Then frames up to <last>
    # reported only, until the HUD is up.
    check() {
        what=$1 from=$2 to=$3 last=$4
        shift 4
        args=""
        for f in $(seq "$from" "$to"); do args="$args -ScreenshotAt $f $tmp/first-$f.png -Report $f"; done
        for f in $(seq $((to + 10)) 10 "$last"); do args="$args -Report $f"; done
        # shellcheck disable=SC2086
        "$starwake" -windowed "$@" $args -Frames "$last" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        seen=""
        for f in $(seq "$from" "$to"); do
            if room "$tmp/first-$f.png"; then seen=$f; break; fi
        done
        [ -n "$seen" ] || fail "$what: no picture of frames $from to $to shows the room"
        frames="$(seq "$from" "$to") $(seq $((to + 10)) 10 "$last")"
        hud=$(grep '^Hud: drawn ' "$tmp/out" | awk -v frames="$frames" '
            BEGIN { n = split(frames, f, /[ \n]+/) }
            { k++ } $3 == 1 || $5 == 1 { print f[k]; exit }')
        [ -n "$hud" ] || fail "$what: the HUD never came up by frame $last"
        echo "$what: the room first shows in picture $seen, the HUD is first drawn in frame $hud"
        [ "$hud" -ge "$seen" ] ||
            fail "$what: the HUD is drawn in frame $hud (its picture $((hud + 1))), before the room shows (picture $seen)"
    }
    # "-Act 2": the intro cuts to black at once, brings the room back after a
    # second and then the letterbox; at 4 frames a second the same in fewer.
    check "-Act 2" 1 90 420 -Episode 1 -Act 2
    check "-Act 2 at 4 frames a second" 1 16 60 -Episode 1 -Act 2 -FrameMs 250
    # CONTINUE on the profile screen, the episode row, the act menu's CONTINUE
    # (a saved game at act 2's start, as notice-load's): the act starts under
    # the load screen, and the objective notice waits for the room.
    profile_at_act2 1
    mkdir -p "$profiles/SavedGames"
    printf '<?xml version="1.0"?>\n<OrvaneKilnProject>\n<Stage>\n<episode>1</episode>\n<act>2</act>\n' \
        >"$profiles/SavedGames/Episode1.xml"
    printf '<reached>2</reached>\n</Stage>\n</OrvaneKilnProject>\n' >>"$profiles/SavedGames/Episode1.xml"
    check "CONTINUE" 895 990 1100 -Click 450 "341,199 8,8 8,8 8,8 8,8 185,114 8,8 8,8 8,8 8,8 8,8 138,87"
    ;;
walk-past-*)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    # Per terminal: its game, where the player stands against it facing it
    # (x z heading, the body 0.5 m from the face; 0.7 m at four frames a
    # second, where a walk may stop short), and the walks past it: "z <x>
    # <from> <to>" along z at that x, "x <z> <from> <to>" along x at that z.
    # Each walk goes 1.3 m beyond the box each way (less where a pillar or a
    # crate stands), with the camera inside the room behind it. The box's
    # half width is 0.3 m and the body's 0.375 m, so 0.975 m from the box's
    # middle leaves 0.3 m between them and 1.475 m leaves 0.8 m.
    case "$case_name" in
    walk-past-circuit)
        game=CIRCUIT stand="-4.7 1.0 90" far=0.2
        walks="z -4.525 2.6 -0.6,z -6.475 2.6 -0.6,x 1.975 -3.7 -7.3,x 0.025 -3.7 -7.3,z -4.025 2.6 -0.6" ;;
    walk-past-beacon)
        game=BEACON stand="-4.7 5.0 90" far=0.2
        walks="z -4.525 3.4 6.6,z -6.475 3.4 6.6,x 5.975 -3.7 -7.3,x 4.025 -3.7 -7.3,z -4.025 3.4 6.6" ;;
    walk-past-keypad)
        game=PANEL stand="-3.0 6.2 0" far=0.2
        walks="z -2.025 5.4 8.0,z -3.975 5.4 8.6,x 6.025 -1.5 -4.6,x 7.975 -1.9 -4.6,z -4.475 5.4 8.6" ;;
    walk-past-hack)
        game=HACK stand="-4.7 9.0 90" far=0.2
        walks="z -4.525 7.4 10.6,z -6.475 7.4 10.6,x 9.975 -3.9 -7.3,x 8.025 -3.9 -7.3,z -6.975 7.4 10.6" ;;
    walk-past-lights)
        game=LIGHTS stand="-3.0 10.2 0" far=0.2
        walks="z -2.025 9.4 12.3,z -3.975 9.4 12.1,x 10.025 -1.4 -4.6,x 11.95 -1.4 -5.0,z -1.525 9.4 12.6" ;;
    walk-past-nano)
        game=NANO stand="-5.5 12.2 0" far=0.2
        walks="x 12.025 -3.6 -7.3,x 13.975 -3.6 -7.3,z -4.55 11.4 14.6,z -6.475 11.4 14.6,x 11.525 -3.8 -7.3" ;;
    walk-past-assembly)
        game=ASSEMBLE stand="-1.8 14.4 0" far=0.2
        walks="z -0.825 13.6 16.4,z -2.775 13.8 16.4,x 14.225 -0.2 -3.4,x 16.175 -0.4 -3.4,z -0.325 13.6 16.2" ;;
    *) fail "no such terminal" ;;
    esac
    # A small window: the walks' frames draw quickly.
    window_size 320 180
    for ms in 16 250; do
        # Frames of s seconds of game time (the clock takes at most 0.08 s of a
        # frame), and of a walk of d metres: "w" held t seconds from standing
        # goes 3t - 0.2 m with the coasting after the release (at both rates).
        step=$(echo "$ms" | awk '{ print ($1 > 80 ? 80 : $1) / 1000 }')
        frames() { echo "$1 $step" | awk '{ f = $1 / $2; print (f == int(f)) ? f : int(f) + 1 }'; }
        stop=$(frames 0.8)
        walking() { echo "$1 $step" | awk '{ print int(($1 + 0.2) / 3 / $2) + 1 }'; }
        at=30 args="" n=0
        IFS=,
        for walk in $walks; do
            IFS=' '
            set -- $walk
            if [ "$1" = z ]; then
                x=$2 z=$3 length=$(echo "$4 - $3" | bc)
                heading=0; [ "$(echo "$4 < $3" | bc)" -eq 1 ] && heading=180
            else
                x=$3 z=$2 length=$(echo "$4 - $3" | bc)
                heading=-90; [ "$(echo "$4 < $3" | bc)" -eq 1 ] && heading=90
            fi
            length=${length#-}
            hold=$(walking "$length")
            args="$args -PlaceAt $at $x $z $heading -Hold $((at + 3)) w*$hold -Report $((at + 3 + hold + stop))"
            at=$((at + 3 + hold + stop + 1))
            n=$((n + 1))
            IFS=,
        done
        IFS=' '
        # The push: put against the box, standing a moment, then "w" held.
        set -- $stand
        x=$1 z=$2 heading=$3
        if [ "$ms" = 250 ]; then
            case $heading in
            90) x=$(echo "$x + $far" | bc) ;;
            0) z=$(echo "$z - $far" | bc) ;;
            esac
        fi
        push=$((at + 3 + stop))
        hold=$(frames 1.6)
        end=$((push + hold + stop))
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed -FrameMs $ms $args -PlaceAt $at $x $z $heading -Report $push \
            -Hold $push "w*$hold" -Report $end -Frames $end >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep -a '^MiniGame: ' "$tmp/out" | awk '{ print $2 }' >"$tmp/games"
        [ "$(wc -l <"$tmp/games")" -eq $((n + 2)) ] || fail "at $ms ms a frame: $((n + 2)) reports expected"
        opened=$(head -n "$n" "$tmp/games" | grep -n -v '^none$' | head -n 1)
        if [ -n "$opened" ]; then
            i=${opened%%:*}
            fail "at $ms ms a frame walk $i past the box ($(echo "$walks" | cut -d, -f"$i")) opened ${opened#*:}"
        fi
        [ "$(sed -n "$((n + 1))p" "$tmp/games")" = none ] ||
            fail "at $ms ms a frame the game opened as the player was put against the box"
        [ "$(sed -n "$((n + 2))p" "$tmp/games")" = "$game" ] ||
            fail "at $ms ms a frame \"w\" held into the box from against it did not open $game: $(tail -n 1 "$tmp/games") ($(grep -a '^Player: ' "$tmp/out" | tail -n 1))"
    done
    if [ "$case_name" = walk-past-lights ]; then
        # A lost round: walked into from its front, OK on the intro at 200,
        # STOP missed at 222 (as lights-first-press), the result panel up by
        # 300; its OK (880, 440) closes it, and "w" held from where the player
        # stands opens the game again.
        window_size 1280 720
        "$starwake" -Episode 1 -windowed -Place -3.0 8.8 0 -Hold 4 "w*150" -Drag 200 912,480 -Drag 222 628,592 \
            -Report 300 -Drag 320 "880,440" -Report 400 -Hold 420 "w*60" -Report 480 -Frames 480 >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep -a '^MiniGame: ' "$tmp/out" | awk '{ print $2 }' | tr '\n' ' ' >"$tmp/games"
        [ "$(cat "$tmp/games")" = "LIGHTS none LIGHTS " ] ||
            fail "lost, closed and walked into again, the lights gave: $(cat "$tmp/games") ($(grep -a '^Player: ' "$tmp/out" | tr '\n' ' '))"
    fi
    ;;
button-corners)
    command -v python3 >/dev/null 2>&1 || fail "python3 is not installed (tools/install-deps.sh installs it)"
    xdotool_display 1280x800
    slate='abs(r - 32) < 14 and abs(g - 40) < 14 and abs(b - 56) < 14'
    # Layout points, rectangles and faces to this window's pixels: one a layout
    # pixel at 1280 x 720; at 800 x 600 the layout's x 160 to 1120 fills the
    # width and y scales by 600 / 720.
    at() { echo "$*" | awk -v w="$size" '{ s = w == 800 ? 5 / 6 : 1; o = w == 800 ? 160 : 0
        if (NF == 2) printf "%d %d", ($1 - o) * s, $2 * s
        else printf "%d %d %d %d", ($1 - o) * s, $2 * s, $3 * s, $4 * s }'; }
    # The faces, left top right bottom in layout pixels: the name entry's OK,
    # the pop-ups' first button (the question's NO) and second (YES, the
    # notice's OK).
    name_ok="625 342.5 735 447.5"
    first="291.5 422.5 396.5 527.5"
    second="860.5 422.5 965.5 527.5"
    # <face> <corner 1 to 4: top left, top right, bottom left, bottom right>:
    # the window pixel 3 inside that corner of the face as drawn.
    corner() {
        echo "$1 $2" | awk -v w="$size" '{ s = w == 800 ? 5 / 6 : 1; o = w == 800 ? 160 : 0
            l = ($1 - o) * s; t = $2 * s; r = ($3 - o) * s; b = $4 * s
            l = int(l) + (l > int(l)); t = int(t) + (t > int(t))
            x = ($5 == 1 || $5 == 3) ? l + 3 : int(r) - 3; y = $5 <= 2 ? t + 3 : int(b) - 3
            printf "%d %d", x, y }'
    }
    click_corner() {
        # shellcheck disable=SC2046
        xdotool mousemove --window "$window" $(corner "$1" "$2")
        sleep 0.3
        xdotool click 1
    }
    # A pop-up's panel, right of the pause screen's.
    popup_seen() { seen "$1" $(at 1000 200) 3 3 "$2" "$slate"; }
    # "<ms a frame, - the default> <window width> <corner of the one-time buttons>"
    for run in "- 1280 1" "- 800 2" "250 1280 3" "250 800 4"; do
        # shellcheck disable=SC2086
        set -- $run
        rate="" where="at 60 frames a second"
        [ "$1" = - ] || { rate="-FrameMs $1 -SlowFrames 1 1000000 $1"; where="at $1 ms a frame"; }
        size=$2 k=$3
        where="$where in a $size-wide window"
        # A first start: no settings file (the notice comes on its main menu)
        # and no profile (the name entry).
        rm -rf "$tmp/config/Starwake" "$tmp/out"
        mkdir -p "$tmp/config/Starwake"
        # shellcheck disable=SC2086
        "$starwake" -windowed $rate -Announce 2 >"$tmp/out" 2>"$tmp/err" &
        pid=$!
        focus_at_frame 2
        # The first start's window is 1280 x 720; the player makes it 800 x 600.
        [ "$size" = 1280 ] || xdotool windowsize "$window" 800 600
        eval "$(xdotool getwindowgeometry --shell "$window")"
        # The name entry's OK, blue, then the name typed and a corner clicked:
        # the main menu follows, with the notice.
        # shellcheck disable=SC2046
        seen 180 $(at 678 393) 3 3 9 'b > 120 and b > r + 60 and g > 60 and g < 150' ||
            fail "$where, the name entry did not show"
        # Once its panel has come in, the name.
        sleep 3
        xdotool type --delay 120 rovan
        sleep 1
        click_corner "$name_ok" "$k"
        # On a loaded machine the name may still be arriving as the first click
        # comes: once more at the same corner, which a face that misses its
        # corners misses again.
        popup_seen 20 9 || { click_corner "$name_ok" "$k"; popup_seen 120 9; } ||
            fail "$where, a click 3 pixels inside corner $k of the name entry's OK was not taken"
        sleep 1.5
        click_corner "$second" "$k"
        popup_seen 20 none || fail "$where, a click 3 pixels inside corner $k of the graphics notice's OK was not taken"
        # EPISODE 2, once the menu takes clicks again, until its letters go:
        # the act; then Escape until the pause screen draws RESUME.
        tries=0
        # shellcheck disable=SC2046
        while sleep 1 && xdotool mousemove --window "$window" $(at 370 229) click 1 &&
            ! seen 8 $(at 335 212 90 16) none "$letters"; do
            tries=$((tries + 1))
            [ $tries -lt 10 ] || fail "$where, EPISODE 2 did not open the act"
        done
        tries=0
        # shellcheck disable=SC2046
        while xdotool key Escape && ! seen 4 $(at 192 168 84 18) 30 "$letters"; do
            tries=$((tries + 1))
            [ $tries -lt 60 ] || fail "$where, Escape never brought the pause screen"
        done
        # QUIT TO MENU's question: NO at each corner (the pause screen stays),
        # then YES at this run's corner (the main menu's EPISODE 2 comes back).
        for c in 1 2 3 4 yes; do
            sleep 1
            # shellcheck disable=SC2046
            xdotool mousemove --window "$window" $(at 280 257) click 1
            popup_seen 20 9 || fail "$where, QUIT TO MENU brought no question"
            sleep 1.5
            if [ "$c" = yes ]; then
                click_corner "$second" "$k"
                # shellcheck disable=SC2046
                seen 120 $(at 335 212 90 16) 30 "$letters" ||
                    fail "$where, a click 3 pixels inside corner $k of the question's YES was not taken"
            else
                click_corner "$first" "$c"
                popup_seen 20 none || fail "$where, a click 3 pixels inside corner $c of the question's NO was not taken"
            fi
        done
        stop_background "$where"
    done
    ;;
line-skip)
    command -v python3 >/dev/null 2>&1 || fail "python3 is not installed (tools/install-deps.sh installs it)"
    xdotool_display 1280x800
    window_size 1280 720
    # The spoken line's white letters on its bar (y 624 to 688).
    # At four frames a second the key is seen, the line dropped and the
    # picture shown in three or four frames, which a loaded machine stretches:
    # there 2 s of the wall clock (the line stays some 16 s unskipped).
    for rate in "" "-FrameMs 250 -SlowFrames 1 1000000 250"; do
        where=${rate:+"at 250 ms a frame"}
        where=${where:-"at 60 frames a second"}
        within=1
        [ -z "$rate" ] || within=2
        rm -f "$tmp/out"
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -Act 2 -windowed $rate -Announce 2 >"$tmp/out" 2>"$tmp/err" &
        pid=$!
        focus_at_frame 2
        eval "$(xdotool getwindowgeometry --shell "$window")"
        seen 180 245 640 455 28 40 "$letters" || fail "$where, the act's spoken line was not drawn"
        xdotool key e
        seen "$within" 245 640 455 28 none "$letters" ||
            fail "$where, E did not take the spoken line off the screen within $within s"
        stop_background "$where"
    done
    ;;
overlay-over-hud)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    window_size 1280 720
    # Frame 360 shows the stealth icon (green, 999 to 1099 by 40 to 140) and
    # the examine prompt (its blue, 560 to 720 by 560 to 620); the statistics
    # window, opened at frame 10, spans 565 to 1265 by 100 to 620.
    shot="$tmp/overlay.png"
    "$starwake" -Episode 1 -windowed -Type 10 "{F1}1" -ScreenshotAt 360 "$shot" -Frames 360 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # "<x> <y> <channel 1 to 3> <low> <high>": that channel of the pixel lies in the range.
    channel_in() {
        rgb=$("$pixel" "$shot" "$1" "$2") || fail "the screenshot was not read"
        echo "$rgb" | awk -v c="$3" -v lo="$4" -v hi="$5" '{ exit !(NF == 3 && $c >= lo && $c <= hi) }'
    }
    channel_in 1050 60 2 200 255 || fail "the stealth icon is not drawn above the window: $rgb"
    channel_in 1050 130 2 60 180 || fail "the stealth icon under the statistics window is not dimmed by it: $rgb"
    channel_in 600 590 3 60 180 || fail "the examine prompt under the statistics window is not dimmed by it: $rgb"
    channel_in 562 590 3 200 255 || fail "the examine prompt is not drawn left of the window: $rgb"
    ;;
beacon-held-win)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    command -v tesseract >/dev/null 2>&1 || fail "tesseract is not installed (tools/install-deps.sh installs it)"
    pixel=$3
    window_size 1280 720
    # Points round a knob's middle (x y) at a radius, from one of the game's
    # angles to another (0 above the middle, 90 left, 180 below, 270 right),
    # 10 degrees a step: the knob turns by the angle swept, 360 a full range.
    arc() {
        awk -v cx="$1" -v cy="$2" -v r="$3" -v a="$4" -v b="$5" 'BEGIN {
            s = b < a ? -10 : 10; sep = ""
            for (f = a; s < 0 ? f > b : f < b; f += s) {
                printf "%s%d,%d", sep, cx - r * sin(f * 3.14159265 / 180) + 0.5, cy - r * cos(f * 3.14159265 / 180) + 0.5
                sep = ">"
            }
            printf "%s%d,%d", sep, cx - r * sin(b * 3.14159265 / 180) + 0.5, cy - r * cos(b * 3.14159265 / 180) + 0.5 }'
    }
    # Walked into the terminal once the act has faded in from black (from
    # frame 75), OK on the intro card.
    walk_in='-Place -3.3 5.0 90 -Hold 75 w*150 -Drag 200 912,480'
    # The target, as the script drew it: the draw follows the frame the game
    # opens on, and this one needs no slider and lines the phases up soon
    # (won by frame 425).
    # shellcheck disable=SC2086
    "$starwake" -Episode 1 -windowed $walk_in -Report 300 -Frames 300 >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    target=$(grep '^Beacon: target ' "$tmp/out" | head -n 1 | awk '{ print $3, $4, $5 }')
    [ -n "$target" ] || fail "the beacon did not run: $(grep '^MiniGame: ' "$tmp/out")"
    set -- $target
    amp=$1 freq=$2 shift=$3
    awk -v s="$shift" 'BEGIN { exit !(s * s <= 0.0064) }' || fail "the drift $shift needs the slider too"
    # The left knob's amplitude turned anticlockwise from below; the right
    # knob pressed on its face, dragged straight out (no turn) and round to
    # the right of it, where it ends on the result panel's OK (912, 480),
    # held there 300 frames through the lock and the win, then let go.
    left=$(arc 350 480 30 180 "$(awk -v a="$amp" 'BEGIN { print 180 - 360 * a }')")
    from=$(awk -v f="$freq" 'BEGIN { print 270 + 360 * f }')
    out=$(for r in 30 60 90 120 150 180; do arc 706 480 $r "$from" "$from"; printf '>'; done)
    hold=$(awk 'BEGIN { for (i = 0; i < 300; i++) printf ">912,480" }')
    reports=""
    for f in $(seq 380 5 700); do reports="$reports -Report $f"; done
    # shellcheck disable=SC2086
    "$starwake" -Episode 1 -windowed $walk_in -Drag 300 "$left" -Drag 360 "$out$(arc 706 480 206 "$from" 270)$hold" \
        $reports -ScreenshotAt 640 "$tmp/held.png" -ScreenshotAt 880 "$tmp/released.png" -Report 880 -Frames 880 \
        >"$tmp/out" 2>"$tmp/err"
    expect_status $? 0
    # The first report with the game won (result 1).
    won=$(grep -a '^Beacon: \|^Player: ' "$tmp/out" | awk '/^Player:/ { n++ } /result 1$/ { print 375 + 5 * n; exit }')
    [ -n "$won" ] || fail "the beacon was not won with its knobs on the target: $(grep -a '^Beacon: ' "$tmp/out" | tail -n 1)"
    echo "won by frame $won"
    [ "$won" -le 460 ] || fail "won at $won, too late for the pictures"
    for shot in held released; do
        "$pixel" -ocr "$tmp/$shot.png" 2 "$tmp/$shot.pgm" 240 180 800 360 || fail "the screenshot was not read"
        OMP_THREAD_LIMIT=1 tesseract "$tmp/$shot.pgm" "$tmp/$shot" --psm 6 >/dev/null 2>&1 ||
            fail "tesseract did not read the picture"
        grep -q 'Success' "$tmp/$shot.txt" ||
            fail "the beacon's result panel is not up 3 s after the win ($shot): \"$(tr '\n' ' ' <"$tmp/$shot.txt")\""
    done
    grep -a '^Popup: ' "$tmp/out" | tail -n 1 | grep -q '^Popup: open 1 drawn 1$' ||
        fail "3 s after the release no result panel is open: $(grep -a '^Popup: ' "$tmp/out" | tail -n 1)"
    ;;
beacon-pause-scope)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    esc=$(printf '\033')
    window_size 1280 720
    # Walked into the beacon's terminal once the act has faded in from black
    # (1 s), OK on its intro card; Escape once the scope is in play, two
    # pictures well after the pause screen is up. Right of the panel and of
    # the traces, left of the signal meter (x 760 to 900, y 210 to 360), the
    # scope's screen shows its dark face (its colour read left of the traces
    # in play) but for the danger lines; right of the panel (x 660 on) the two
    # pictures are the same.
    for rate in 60 4; do
        if [ $rate = 60 ]; then
            timing="-Place -3.3 5.0 90 -Hold 60 w*150 -Drag 200 912,480 -ScreenshotAt 300 $tmp/play.png -Hold 320 $esc*2"
            timing="$timing -ScreenshotAt 420 $tmp/paused-a.png -ScreenshotAt 480 $tmp/paused-b.png -Frames 480"
        else
            timing="-FrameMs 250 -Place -3.3 5.0 90 -Hold 12 w*24 -Drag 40 912,480 -ScreenshotAt 60 $tmp/play.png"
            timing="$timing -Hold 62 $esc*2 -ScreenshotAt 80 $tmp/paused-a.png -ScreenshotAt 90 $tmp/paused-b.png -Frames 90"
        fi
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed $timing -Report 300 >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        face=$("$pixel" "$tmp/play.png" 305 285) || fail "the screenshot was not read"
        echo "$face" | awk '{ exit !(NF == 3 && $1 + $2 + $3 < 240) }' ||
            fail "$rate frames a second: in play the scope's screen reads $face, not its dark face"
        for shot in paused-a paused-b; do
            # shellcheck disable=SC2086
            near=$("$pixel" -near "$tmp/$shot.png" $face 12 760 210 140 150 | cut -d' ' -f1) ||
                fail "the screenshot was not read"
            [ "$near" -ge 19000 ] ||
                fail "$rate frames a second, $shot: only $near of 21000 pixels of the scope right of its traces are its colour ($face): the room shows through"
        done
        changed=$("$pixel" -changed "$tmp/paused-a.png" "$tmp/paused-b.png") || fail "the screenshots were not read"
        box=$(echo "$changed" | cut -d' ' -f2-)
        echo "$changed" | awk '{ exit !($1 == 0 || $4 < 660 || $3 > 390 || $5 < 180) }' ||
            fail "$rate frames a second: under the pause screen the scope changes between two pictures ($box)"
    done
    ;;
pause-words)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    esc=$(printf '\033')
    window_size 1280 720
    # <what> <first> <last> <step> <starwake arguments>: pictures of frames
    # first to last. Where RESUME's "R" (200, 178) is drawn white, the panel
    # under the entries (600, 650) must be as it was while the screen stood
    # open (picture "open", within 15 a channel: the question's closing dims
    # the whole screen a little for a frame): not on its way out, nor black on
    # the way to the menu.
    check() {
        what=$1 first=$2 last=$3 step=$4
        shift 4
        shots=""
        for f in $(seq "$first" "$step" "$last"); do shots="$shots -ScreenshotAt $f $tmp/w-$f.png"; done
        rm -f "$tmp"/w-*.png
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed "$@" $shots >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        panel=$("$pixel" "$tmp/open.png" 600 650) || fail "the screenshot was not read"
        word=$("$pixel" "$tmp/open.png" 200 178) || fail "the screenshot was not read"
        echo "$word" | awk '{ exit !($1 + $2 + $3 > 450) }' || fail "$what: RESUME is not drawn on the open screen ($word)"
        gone=""
        for f in $(seq "$first" "$step" "$last"); do
            word=$("$pixel" "$tmp/w-$f.png" 200 178) || fail "the screenshot of frame $f was not read"
            under=$("$pixel" "$tmp/w-$f.png" 600 650) || fail "the screenshot of frame $f was not read"
            if echo "$word" | awk '{ exit !($1 + $2 + $3 > 450) }'; then
                # shellcheck disable=SC2086
                echo "$under" | awk -v p="$panel" 'BEGIN { split(p, c, " ") }
                    { exit !(($1 - c[1])^2 < 225 && ($2 - c[2])^2 < 225 && ($3 - c[3])^2 < 225) }' ||
                    fail "$what: frame $f shows the entries' words over $under, not over the whole panel ($panel)"
            else
                gone=${gone:-$f}
            fi
        done
        [ -n "$gone" ] || fail "$what: the words never went"
        echo "$what: the words gone by frame $gone"
    }
    check "RESUME" 420 560 2 -Hold 300 "$esc*2" -ScreenshotAt 410 "$tmp/open.png" -Drag 420 236,177 -Frames 560
    check "RESUME at 4 frames a second" 50 66 1 -FrameMs 250 -Hold 30 "$esc*2" -ScreenshotAt 48 "$tmp/open.png" \
        -Drag 49 236,177 -Frames 66
    # QUIT TO MENU (236, 257) and the question's YES (912, 475), then the way
    # to the main menu's black.
    check "QUIT TO MENU" 440 700 4 -Hold 300 "$esc*2" -ScreenshotAt 410 "$tmp/open.png" -Drag 420 "236,257 912,475" \
        -Frames 700
    check "QUIT TO MENU at 4 frames a second" 56 80 1 -FrameMs 250 -Hold 30 "$esc*2" -ScreenshotAt 48 "$tmp/open.png" \
        -Drag 49 236,257 -Drag 54 912,475 -Frames 80
    ;;
camera-put-back)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    window_size 320 180
    # Frame length in ms, the first frame after the act's opening letterbox,
    # and the frames of 0.25 s.
    for rate in "16 360 16" "120 100 2"; do
        set -- $rate
        ms=$1 at=$2 quarter=$3
        reports=""
        for i in $(seq 0 32); do reports="$reports -Report $((at + i * quarter))"; done
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed -FrameMs "$ms" -Place 2.5 2.5 0 -PlaceAt $((at + 1)) 12 2.5 0 \
            $reports -Frames $((at + 32 * quarter)) >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        # Per report: the player's x y z, the camera's x y z.
        grep -a '^Player: \|^Camera: ' "$tmp/out" |
            awk '/^Player: / { p = $2 " " $3 " " $4 } /^Camera: / { print p, $2, $3, $4 }' >"$tmp/camera"
        where="at $ms ms a frame (player x y z, camera x y z: $(tr '\n' ',' <"$tmp/camera"))"
        [ "$(wc -l <"$tmp/camera")" -eq 33 ] || fail "no reports $where"
        # The first report stands before the fall: its heights are the floor's
        # and the camera's standing height. The put-back is the first report
        # back at the start after one below the floor; twelve reports (3 s)
        # later and on, the camera stands at its height behind the player.
        awk 'NR == 1 { floor = $2; h = $5; next }
             $2 < floor - 3 { fell = 1 }
             fell && !back && $1 < 3 && $2 > floor - 0.05 { back = NR }
             back && NR >= back + 11 { d = sqrt(($4 - $1) ^ 2 + ($6 - $3) ^ 2); if ($5 - h > 0.3 || h - $5 > 0.3 || d < 2.5) bad = NR }
             END { exit !(back && back + 11 <= NR && !bad) }' "$tmp/camera" ||
            fail "the camera is not back at its height behind the player 3 s after the put-back $where"
    done
    ;;
nano-again)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    window_size 1280 720
    # Per rate: the frame length in ms, the first frame after the act's
    # opening, the frames of 1 s, 2.5 s and 3 s, the frames from the intro's
    # OK to the first turn and between the turns (the rings turn by the
    # frame, so the turns meet the bomb at the same frames at either rate),
    # and from the second turn to the fail card's OK.
    for rate in "16 361 60 150 180 60 120" "120 101 9 21 25 60 60"; do
        set -- $rate
        ms=$1 at=$2 second=$3 walk=$4 held=$5 turn=$6 blown=$7
        ok=$((at + 200 * second / 60))
        card=$((ok + 2 * turn + blown))
        end=$((card + second + held))
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed -FrameMs "$ms" -PlaceAt "$at" -3.2 13 90 -Hold $((at + 3)) "w*$walk" \
            -Drag "$ok" 912,480 -Drag $((ok + turn)) 944,177 -Drag $((ok + 2 * turn)) 944,177 \
            -Report $((card - 2)) -Drag "$card" 912,474 -Report $((card + second)) -Hold $((card + second)) "w*$held" \
            -Report "$end" -Frames "$end" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        games=$(grep -a '^MiniGame: ' "$tmp/out" | awk '{ print $2 }' | tr '\n' ' ')
        [ "$games" = "NANO none NANO " ] ||
            fail "at $ms ms a frame, lost, closed and walked into again, the nano gave: $games ($(grep -a '^Player: \|^Camera: ' "$tmp/out" | tr '\n' ' '))"
    done
    ;;
opening-terminal)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    pixel=$3
    window_size 1280 720
    # Per rate: the frame length in ms (0: 1/60 s), the last frame inside the
    # opening's black second (the clock takes at most 0.08 s of a frame) and
    # the frame of the picture, the intro panel up.
    for rate in "0 55 150" "120 11 30"; do
        set -- $rate
        ms=$1 black=$2 shot=$3
        args=""
        [ "$ms" = 0 ] || args="-FrameMs $ms"
        # At 60 frames a second the round is lost as in walk-past-lights: OK on
        # the intro at 200, STOP missed at 222, the result panel's OK at 320.
        [ "$ms" != 0 ] || args="-Drag 200 912,480 -Drag 222 628,592 -Drag 320 880,440 -Report 400 -Report 700"
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed $args -Place -3.0 8.8 0 -Hold 2 "w*150" -Report "$black" \
            -ScreenshotAt "$shot" "$tmp/panel.png" -Frames $((ms == 0 ? 700 : shot)) >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        games=$(grep -a '^MiniGame: ' "$tmp/out" | awk '{ print $2 }' | tr '\n' ' ')
        case "$games" in
        LIGHTS*) ;;
        *) fail "at $ms ms a frame the lights were not open within the opening's black second: $games" ;;
        esac
        for at in "100 650" "1180 650"; do
            rgb=$("$pixel" "$tmp/panel.png" $at) || fail "the screenshot was not read"
            echo "$rgb" | awk '{ exit !(NF == 3 && $1 + $2 + $3 > 90) }' ||
                fail "at $ms ms a frame, beside the lights' intro panel at $at: $rgb, black, not the room"
        done
        [ "$ms" = 0 ] || continue
        [ "$games" = "LIGHTS none none " ] || fail "lost and closed, the lights gave: $games"
        grep -a '^Hud: drawn' "$tmp/out" | tail -n 1 | grep -q 'notice 1' ||
            fail "the opening did not go on after the game: no objective notice ($(grep -a '^Hud: drawn' "$tmp/out" | tr '\n' ' '))"
    done
    ;;
walk-front-edge | walk-walls)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    window_size 320 180
    # Walks: "x z heading first_key seconds_of_it seconds_standing", then
    # "w" held 8 s. The front edge: "s" for 1.5 s to the edge, seven seconds
    # standing while the camera settles, then "w". The walls: pressed 20
    # degrees into a side wall (heading 0 faces the back wall, 90 the right
    # one at x -8) towards the front, on into the front right corner and into
    # the corner of the left wall and the ledge's back; and along the open
    # front into its two corners. (The back corners are the foes' ground.)
    if [ "$case_name" = walk-front-edge ]; then
        walks="2.5 -0.5 0 s 1.5 7,-2 -0.5 0 s 1.5 7"
    else
        walks="-7.5 12 160 - 0 0,7.5 9 -160 - 0 0,-6 -0.5 110 - 0 0,5.5 -0.5 -110 - 0 0"
    fi
    for ms in 0 120; do
        # Game time a frame: the clock takes at most 0.08 s of a frame.
        if [ "$ms" = 0 ]; then rate="" step=0.0166667; else rate="-FrameMs $ms" step=0.08; fi
        frames() { echo "$1 $step" | awk '{ printf "%d", $1 / $2 + 0.5 }'; }
        quarter=$(frames 0.25)
        at=30 args="" n=0
        IFS=,
        for walk in $walks; do
            IFS=' '
            set -- $walk
            args="$args -PlaceAt $at $1 $2 $3"
            at=$((at + 3))
            if [ "$4" != - ]; then
                args="$args -Hold $at $4*$(frames "$5")"
                at=$((at + $(frames "$5") + $(frames "$6")))
            fi
            hold=$(frames 8)
            args="$args -Hold $at w*$hold"
            # A report as "w" goes down and every quarter second after.
            r=$at
            while [ "$r" -le $((at + hold)) ]; do
                args="$args -Report $r"
                r=$((r + quarter))
                n=$((n + 1))
            done
            at=$((at + hold + 10))
            # A line between the walks' reports: the next walk's first report
            # is no step from this one's last.
            args="$args -Report $((at - 5))"
            n=$((n + 1))
            IFS=,
        done
        IFS=' '
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed $rate $args -Frames "$at" >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep -a '^Player: ' "$tmp/out" >"$tmp/places"
        [ "$(wc -l <"$tmp/places")" -eq "$n" ] || fail "at $ms ms a frame: $n reports expected"
        # Per walk: the reports from "w" going down to its end, then the
        # line between the walks (skipped).
        per=$(( $(frames 8) / quarter + 2 ))
        awk -v per="$per" -v ms="$ms" '
            { i = (NR - 1) % per; x = $2; y = $3; z = $4 }
            i == per - 1 { next }
            y < -2.05 || y > -1.95 { printf "at %s ms a frame, report %d: the feet left the floor: %s\n", ms, NR, $0; bad = 1 }
            x < -7.8 || x > 7.8 || z < -1.8 || z > 17.8 { printf "at %s ms a frame, report %d: out of the room: %s\n", ms, NR, $0; bad = 1 }
            i > 0 { d = sqrt((x - px) ^ 2 + (z - pz) ^ 2); if (d > most) most = d
                    if (d > 0.85) { printf "at %s ms a frame, report %d: %.2f m in a quarter second: %s\n", ms, NR, d, $0; bad = 1 } }
            { px = x; pz = z }
            END { printf "at %s ms a frame the most in a quarter second: %.2f m\n", ms, most; exit bad }' "$tmp/places" ||
            fail "$case_name: $(tr '\n' ' ' <"$tmp/places")"
    done
    ;;
camera-ledge)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    window_size 320 180
    for ms in 16 120; do
        # Game time a frame: the clock takes at most 0.08 s of a frame.
        if [ "$ms" = 16 ]; then rate="" step=0.0166667; else rate="-FrameMs 120" step=0.08; fi
        frames() { echo "$1 $step" | awk '{ printf "%d", $1 / $2 + 0.5 }'; }
        # Put 1.5 m before the ledge's face (x 6.8), "w" 3 s into it and "q"
        # climbs it (as climb-ledge); 2 s on, put on the top at x 7, facing
        # the room (heading 90 faces -x), the camera snapped behind; 1.5 s on,
        # "w" 0.6 s walks off the face.
        climb=$(frames 3.5)
        top=$((climb + $(frames 3) + 7 + $(frames 2)))
        walk=$((top + $(frames 1.5)))
        let_go=$((walk + $(frames 0.6)))
        quarter=$(frames 0.25)
        end=$((let_go + $(frames 6)))
        reports="-Report $((top + 2))"
        for f in $(seq "$let_go" "$quarter" "$end"); do reports="$reports -Report $f"; done
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed $rate -Place 5.3 1.0 -90 -Hold "$climb" "w*$(frames 3) .*4 q*2" \
            -PlaceAt "$top" 7.0 1.0 90 -Hold "$walk" "w*$(frames 0.6)" $reports -Frames "$end" \
            >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        # Per report: the seconds after the key, the player's x y z, the camera's x y z.
        grep -a '^Player: \|^Camera: ' "$tmp/out" | awk -v at="$let_go" -v q="$quarter" -v step="$step" '
            /^Player: / { p = $2 " " $3 " " $4 }
            /^Camera: / { printf "%.2f %s %s %s %s\n", n ? (n - 1) * q * step : -1, p, $2, $3, $4; n++ }' >"$tmp/camera"
        where="at $ms ms a frame (s, player x y z, camera x y z: $(tr '\n' ',' <"$tmp/camera"))"
        [ "$(wc -l <"$tmp/camera")" -ge 20 ] || fail "no reports $where"
        head -n 1 "$tmp/camera" | awk '{ exit !($3 > -1.05 && $3 < -0.95) }' ||
            fail "the player was not put on the ledge's top $where"
        # A line from the camera to a point meets a box (the slab test).
        awk '
            function meets(c, p, lo, hi,   t0, t1, i, u, v, w) {
                t0 = 0; t1 = 1
                for (i = 1; i <= 3; i++) {
                    if (p[i] == c[i]) { if (c[i] < lo[i] || c[i] > hi[i]) return 0; continue }
                    u = (lo[i] - c[i]) / (p[i] - c[i]); v = (hi[i] - c[i]) / (p[i] - c[i])
                    if (u > v) { w = u; u = v; v = w }
                    if (u > t0) t0 = u
                    if (v < t1) t1 = v
                    if (t0 > t1) return 0
                }
                return 1
            }
            # The ledge, and the left wall (x 8, 1.5 m high).
            function hidden(c, p) {
                split("6.8 -2 0.1", lo); split("8 -1 1.9", hi)
                if (meets(c, p, lo, hi)) return 1
                split("8 -2 -2", lo); split("8.3 -0.5 18", hi)
                return meets(c, p, lo, hi)
            }
            NR == 1 || $1 < 3 { next }
            {
                c[1] = $5; c[2] = $6; c[3] = $7
                if ($3 > -1.95 || $2 > 6.8) { printf "at %.2f s the player is not on the floor before the ledge\n", $1; bad = 1 }
                # The knees and the chest: a quarter and 0.65 of the 1.8 m body.
                for (h = 0.45; h < 1.2; h += 0.72) {
                    p[1] = $2; p[2] = $3 + h; p[3] = $4
                    if (hidden(c, p)) { printf "at %.2f s the %s are hidden\n", $1, h < 1 ? "knees" : "chest"; bad = 1 }
                }
            }
            END { exit bad }' "$tmp/camera" >"$tmp/why" ||
            fail "the ledge hides the player after walking off it $where: $(head -n 3 "$tmp/why" | tr '\n' ' ')"
    done
    ;;
walk-start)
    [ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
    window_size 320 180
    for ms in 0 120; do
        # Game time a frame: the clock takes at most 0.08 s of a frame.
        if [ "$ms" = 0 ]; then rate="" step=0.0166667; else rate="-FrameMs $ms" step=0.08; fi
        frames() { echo "$1 $step" | awk '{ printf "%d", $1 / $2 + 0.5 }'; }
        # "w" held 1.25 s with reports as it goes down and every quarter
        # second; a 0.25 s tap, reported as it goes down and 2 s later; "s"
        # held 1 s, reported the same way. Each from standing 1 s at its place.
        at=$(frames 1) walk=$(frames 1.25) tap=$(frames 0.25) back=$(frames 1)
        # Facing the right wall (x -8) from the room's middle: nothing in the way.
        w=$((at + $(frames 1))) args="-PlaceAt $at 0 4 90"
        args="$args -Hold $w w*$walk"
        for q in 0 0.25 0.5 0.75 1; do args="$args -Report $((w + $(frames $q)))"; done
        t=$((w + walk + $(frames 2)))
        args="$args -PlaceAt $t 0 4 90 -Hold $((t + $(frames 1))) w*$tap"
        t=$((t + $(frames 1)))
        args="$args -Report $t -Report $((t + $(frames 2)))"
        s=$((t + $(frames 2) + 5))
        args="$args -PlaceAt $s 0 4 90 -Hold $((s + $(frames 1))) s*$back"
        s=$((s + $(frames 1)))
        args="$args -Report $s -Report $((s + back))"
        # shellcheck disable=SC2086
        "$starwake" -Episode 1 -windowed $rate $args -Frames $((s + back + 2)) >"$tmp/out" 2>"$tmp/err"
        expect_status $? 0
        grep -a '^Player: ' "$tmp/out" | awk '{ print $2, $4 }' >"$tmp/places"
        [ "$(wc -l <"$tmp/places")" -eq 9 ] || fail "at $ms ms a frame: nine reports expected"
        awk -v ms="$ms" -v step="$step" -v f25="$(frames 0.25)" -v f50="$(frames 0.5)" -v f75="$(frames 0.75)" \
            -v f100="$(frames 1)" '
            { x[NR] = $1; z[NR] = $2 }
            function d(a, b) { return sqrt((x[b] - x[a]) ^ 2 + (z[b] - z[a]) ^ 2) }
            function need(what, got, least) {
                if (got < least) { printf "at %s ms a frame: %s %.3f m, under %.2f\n", ms, what, got, least; bad = 1 } }
            END {
                printf "at %s ms a frame: %.3f m after %.2f s, %.3f after %.2f, %.3f after %.2f; %.3f m from %.2f to %.2f s; tap %.3f m; back %.3f m, %.3f aside\n",
                    ms, d(1, 2), f25 * step, d(1, 3), f50 * step, d(1, 5), f100 * step, d(3, 4), f50 * step, f75 * step,
                    d(6, 7), x[9] - x[8], z[9] - z[8]
                need("after 0.25 s", d(1, 2), 0.15)
                need("after 0.5 s", d(1, 3), 0.6)
                need("after 1 s", d(1, 5), 2.0)
                need("from 0.5 to 0.75 s", d(3, 4) / ((f75 - f50) * step) * 0.25, 0.65)
                need("after a 0.25 s tap", d(6, 7), 0.3)
                need("back by s", x[9] - x[8], 0.8)
                for (i = 1; i < 5; i++) if (d(i, i + 1) > 3.05 * (i == 4 ? f100 - f75 : f25) * step) {
                    printf "at %s ms a frame: faster than the walk between reports %d and %d\n", ms, i, i + 1; bad = 1 }
                if (z[9] - z[8] > 0.3 || z[8] - z[9] > 0.3) { printf "at %s ms a frame: s went %.3f m aside\n", ms, z[9] - z[8]; bad = 1 }
                exit bad }' "$tmp/places" || fail "walk-start: $(tr '\n' ' ' <"$tmp/places")"
    done
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"
