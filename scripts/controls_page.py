#!/usr/bin/env python3
"""Writes a page in text form holding every control kind the standard pages do not use (check
boxes, lists, combo boxes, memo and rich edit, tab control, track bar, up-down, progress bar,
gauge, shape, image, bit and speed buttons), for scripts/screenshots.sh to show for review; with the
argument "folders", a page of the folder controls (drive box, directory list, file list, shell tree);
with "index", a page with an index-page viewer; with "movie", a page with a Flash frame, an animation and glass."""
import struct
import sys


def bmp_file(width, height, pixel):
    """A 24-bit BMP file whose pixel (x, y from the top) is pixel(x, y) as (red, green, blue)."""
    rows = b""
    for y in reversed(range(height)):   # stored bottom-up
        row = b"".join(bytes(reversed(pixel(x, y))) for x in range(width))
        rows += row + b"\0" * ((-len(row)) % 4)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(rows), 0, 0, 14 + len(info)) + info + rows


def stored_hex(stored):
    text = stored.hex().upper()
    return "\n".join("      " + text[i:i + 64] for i in range(0, len(text), 64))


def bitmap_hex():
    """A 32 x 32 bitmap (a colour gradient) as the framework stores a picture."""
    data = bmp_file(32, 32, lambda x, y: (160, 255 - (31 - y) * 8, x * 8))
    return stored_hex(bytes([7]) + b"TBitmap" + struct.pack("<I", len(data)) + data)


def glyph_hex():
    """A 16 x 16 button glyph (a blue disc with a white dot) on an olive background that the
    button shows as its own face, as the framework stores a bitmap property."""
    def pixel(x, y):
        d = (x - 7.5) ** 2 + (y - 7.5) ** 2
        if d < 4:
            return (255, 255, 255)
        return (30, 90, 200) if d < 49 else (128, 128, 0)
    data = bmp_file(16, 16, pixel)
    return stored_hex(struct.pack("<I", len(data)) + data)


def header(name, client_height):
    """The start of every page here: a dialog of the standard pages' width, font and caption."""
    return """object %s: TPoolTemplate
  BorderStyle = bsDialog
  Caption = '$TITLE$ Setup'
  ClientHeight = %d
  ClientWidth = 497
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'Tahoma'
  Position = poScreenCenter
""" % (name, client_height)


def footer(next_tab_order):
    """The end of every page here: a line across and the Next button."""
    return """  object FooterLine: TBevel
    Left = 0
    Top = 320
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object NextButton: TButton
    Left = 402
    Top = 330
    Width = 75
    Height = 23
    Tag = 1
    Caption = '&Next >'
    Default = True
    TabOrder = %d
  end
end
""" % next_tab_order


PAGE = header("Controls", 360) + """  object Options: TGroupBox
    Left = 8
    Top = 8
    Width = 232
    Height = 106
    Caption = 'Options'
    TabOrder = 0
    object Desktop: TRzCheckBox
      Left = 10
      Top = 20
      Width = 210
      Height = 17
      Caption = 'Create a &desktop icon'
      Checked = True
      TabOrder = 0
    end
    object StartAfter: TRzCheckBox
      Left = 10
      Top = 40
      Width = 210
      Height = 17
      Caption = '&Start after Setup'
      TabOrder = 1
    end
    object ForMe: TRzRadioButton
      Left = 10
      Top = 62
      Width = 100
      Height = 17
      Caption = 'For &me'
      Checked = True
      TabOrder = 2
    end
    object ForAll: TRzRadioButton
      Left = 114
      Top = 62
      Width = 100
      Height = 17
      Caption = 'For &everyone'
      TabOrder = 3
    end
    object Note: TLabel
      Left = 10
      Top = 84
      Width = 210
      Height = 13
      AutoSize = False
      Caption = 'A label in a group box.'
    end
  end
  object Choices: TListBox
    Left = 8
    Top = 122
    Width = 112
    Height = 70
    Items.Strings = (
      'Alpha'
      'Beta'
      'Gamma')
    TabOrder = 1
  end
  object Parts: TCheckListBox
    Left = 128
    Top = 122
    Width = 112
    Height = 70
    Items.Strings = (
      'Program'
      'Help'
      'Samples')
    TabOrder = 2
  end
  object Pick: TComboBox
    Left = 8
    Top = 200
    Width = 112
    Height = 21
    Style = csDropDownList
    ItemIndex = 1
    Items.Strings = (
      'Small'
      'Medium'
      'Large')
    TabOrder = 3
  end
  object Free: TComboBox
    Left = 128
    Top = 200
    Width = 112
    Height = 21
    Text = 'Typed text'
    Items.Strings = (
      'One'
      'Two')
    TabOrder = 4
  end
  object Name1: TEdit
    Left = 8
    Top = 228
    Width = 112
    Height = 21
    Text = 'An edit box'
    TabOrder = 5
  end
  object Serial: TMaskEdit
    Left = 128
    Top = 228
    Width = 90
    Height = 21
    EditMask = '>AAAA-AAAA;1;_'
    Text = 'ab12'
    TabOrder = 6
  end
  object Count: TUpDown
    Left = 218
    Top = 228
    Width = 17
    Height = 21
    Position = 3
    TabOrder = 7
  end
  object Level: TTrackBar
    Left = 8
    Top = 256
    Width = 232
    Height = 30
    Position = 4
    TabOrder = 8
  end
  object Sunken: TStaticText
    Left = 8
    Top = 290
    Width = 232
    Height = 17
    AutoSize = False
    BorderStyle = sbsSunken
    Caption = 'A static text with a sunken border'
    TabOrder = 9
  end
  object Notes: TMemo
    Left = 250
    Top = 8
    Width = 238
    Height = 56
    Lines.Strings = (
      'A memo with'
      'two lines and a scroll bar.')
    ScrollBars = ssVertical
    TabOrder = 10
  end
  object Rich: TRichEdit
    Left = 250
    Top = 70
    Width = 238
    Height = 44
    Lines.Strings = (
      'A rich edit box.')
    TabOrder = 11
  end
  object Tabs: TPageControl
    Left = 250
    Top = 122
    Width = 238
    Height = 100
    ActivePage = General
    TabOrder = 12
    object General: TTabSheet
      Caption = 'General'
      object OnSheet: TLabel
        Left = 8
        Top = 8
        Width = 200
        Height = 13
        Caption = 'A label on the first tab.'
      end
    end
    object Advanced: TTabSheet
      Caption = 'Advanced'
    end
  end
  object Bar: TProgressBar
    Left = 250
    Top = 230
    Width = 238
    Height = 17
    Position = 60
    TabOrder = 13
  end
  object Meter: TGauge
    Left = 250
    Top = 254
    Width = 120
    Height = 20
    ForeColor = clNavy
    Progress = 35
  end
  object Dot: TShape
    Left = 378
    Top = 254
    Width = 30
    Height = 20
    Brush.Color = clYellow
    Shape = stEllipse
  end
  object Picture: TImage
    Left = 416
    Top = 254
    Width = 32
    Height = 32
    Picture.Data = {
%s}
  end
  object HelpButton: TBitBtn
    Left = 250
    Top = 288
    Width = 75
    Height = 25
    Caption = '&Help'
    TabOrder = 14
    Glyph.Data = {
%s}
  end
  object Dots: TSpeedButton
    Left = 332
    Top = 290
    Width = 23
    Height = 22
    Caption = '...'
  end
""" + footer(15)

FOLDERS = header("Folders", 430) + """  object Hint: TLabel
    Left = 8
    Top = 8
    Width = 480
    Height = 13
    Caption = 'Choose a drive, open a folder with a double click and pick a file:'
  end
  object Drives: TDriveComboBox
    Left = 8
    Top = 28
    Width = 232
    Height = 19
    DirList = Folders1
    TabOrder = 0
  end
  object Folders1: TDirectoryListBox
    Left = 8
    Top = 54
    Width = 232
    Height = 190
    Hint = 'CHOSENFOLDER'
    Tag = 1
    FileList = Files
    TabOrder = 1
  end
  object Files: TFileListBox
    Left = 256
    Top = 28
    Width = 232
    Height = 190
    Hint = 'CHOSENFILE'
    Mask = '*.*'
    TabOrder = 2
  end
  object Filters: TFilterComboBox
    Left = 256
    Top = 224
    Width = 232
    Height = 21
    FileList = Files
    Filter = 'All files (*.*)|*.*|Programs (*.exe;*.dll)|*.exe;*.dll|Text files (*.txt)|*.txt'
    TabOrder = 3
  end
  object Places: TPTShellCombo
    Left = 8
    Top = 254
    Width = 480
    Height = 21
    Hint = 'SHELLFOLDER'
    Tag = 1
    TabOrder = 4
  end
  object Shell: TPTShellTree
    Left = 8
    Top = 280
    Width = 232
    Height = 104
    Hint = 'SHELLFOLDER'
    Tag = 1
    TabOrder = 5
  end
  object ShellItems: TPTShellList
    Left = 256
    Top = 280
    Width = 232
    Height = 104
    Hint = 'SHELLPICK'
    Tag = 1
    ViewStyle = vsReport
    TabOrder = 6
  end
  object FooterLine: TBevel
    Left = 0
    Top = 390
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object NextButton: TButton
    Left = 402
    Top = 400
    Width = 75
    Height = 23
    Tag = 1
    Caption = '&Next >'
    Default = True
    TabOrder = 7
  end
end
"""

INDEX = header("Index", 360) + """  object Viewer: THTMLViewer
    Left = 8
    Top = 8
    Width = 480
    Height = 300
    Tag = 1
    TabOrder = 0
  end
""" + footer(1)

MOVIE = header("Movie", 360) + """  object Intro: TLabel
    Left = 16
    Top = 12
    Width = 460
    Height = 13
    Caption = 'The frame below plays movie.swf and takes the size its header gives:'
  end
  object Frame: TFlashFrame
    Left = 16
    Top = 36
    Width = 100
    Height = 100
    Tag = 1
    AutoSize = True
    Loop = True
  end
  object Copying: TAnimate
    Left = 16
    Top = 248
    Width = 300
    Height = 60
    CommonAVI = aviCopyFiles
  end
  object Glass: TVistaGlass
    GlassTop = 30
    GlassEnabled = True
  end
""" + footer(0)

if len(sys.argv) > 1 and sys.argv[1] == "folders":
    sys.stdout.write(FOLDERS)
elif len(sys.argv) > 1 and sys.argv[1] == "index":
    sys.stdout.write(INDEX)
elif len(sys.argv) > 1 and sys.argv[1] == "movie":
    sys.stdout.write(MOVIE)
else:
    sys.stdout.write(PAGE % (bitmap_hex(), glyph_hex()))
