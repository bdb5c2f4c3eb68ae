object Form1: TForm1
  Left = 192
  Top = 107
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = '拼圖樂 by its authors'
  ClientHeight = 591
  ClientWidth = 776
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Icon = 'icon.bmp'
  Position = poScreenCenter
  OnMouseMove = FormMouseMove
  PixelsPerInch = 96
  TextHeight = 13
  object OpenPictureDialog1: TOpenPictureDialog
    Filter = 'Bitmaps (*.bmp)|*.bmp'
  end
  object Label1: TLabel
    Left = 16
    Top = 18
    Width = 53
    Height = 15
    AutoSize = False
    Caption = '切割數:'
    OnMouseMove = FormMouseMove
  end
  object Label3: TLabel
    Left = 534
    Top = 72
    Width = 235
    Height = 197
    AutoSize = False
    Caption = 'DEBUG'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWindowText
    Font.Height = -12
    Font.Name = 'Courier New'
    Font.Style = []
    ParentFont = False
    WordWrap = True
    OnMouseMove = FormMouseMove
  end
  object Label2: TLabel
    Left = 406
    Top = 18
    Width = 48
    Height = 13
    Caption = '花費時間'
    OnMouseMove = FormMouseMove
  end
  object Image1: TImage
    Left = 36
    Top = 66
    Width = 105
    Height = 105
  end
  object Image2: TImage
    Left = 532
    Top = 284
    Width = 200
    Height = 200
    OnMouseMove = FormMouseMove
  end
  object ComboBox1: TComboBox
    Left = 66
    Top = 14
    Width = 133
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    TabOrder = 0
    OnChange = ComboBox1Change
    Items.Strings = (
      '3 - Easy'
      '4 - Medium'
      '5 - Hard'
      '9 - OOXX')
  end
  object CheckBox1: TCheckBox
    Left = 536
    Top = 8
    Width = 97
    Height = 17
    Caption = '提示      '
    Checked = True
    TabOrder = 1
    OnClick = CheckBox1Click
    OnMouseMove = FormMouseMove
  end
  object CheckBox2: TCheckBox
    Left = 536
    Top = 34
    Width = 97
    Height = 17
    Caption = '預覽全圖       '
    Checked = True
    TabOrder = 2
    OnClick = CheckBox2Click
    OnMouseMove = FormMouseMove
  end
  object CheckBox3: TCheckBox
    Left = 646
    Top = 8
    Width = 97
    Height = 17
    Caption = '自由移動      '
    TabOrder = 3
    OnClick = CheckBox3Click
    OnMouseMove = FormMouseMove
  end
  object CheckBox4: TCheckBox
    Left = 646
    Top = 34
    Width = 119
    Height = 17
    Caption = '自動縮放原圖         '
    Checked = True
    TabOrder = 4
  end
  object ComboBox2: TComboBox
    Left = 220
    Top = 14
    Width = 175
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    TabOrder = 5
    OnChange = ComboBox2Change
    Items.Strings = (
      'Level1 -- 牽牛花'
      'Level2 -- 未成熟梨'
      'Level3 -- 野菜'
      '[自行選檔]')
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 333
    OnTimer = Timer1Timer
  end
end
