// SYNTAX TEST "source.zk" "settings"
config
// <------ meta.config.zk keyword.other.declaration.zk
  TabWidth = 4
//^^^^^^^^ meta.config.zk variable.language.setting.zk
//           ^ meta.config.zk constant.numeric.decimal.zk
  insert = on
//^^^^^^ meta.config.zk variable.language.setting.zk
//         ^^ meta.config.zk constant.language.zk
  MouseBlockType = _LINE_
//^^^^^^^^^^^^^^ meta.config.zk variable.language.setting.zk
//                 ^^^^^^ meta.config.zk support.constant.zk
  WordSet = chrset("0-9A-Za-z_")
//^^^^^^^ meta.config.zk variable.language.setting.zk
//          ^^^^^^ meta.config.zk support.function.operator.zk
  NoSuchSetting = 3
//^^^^^^^^^^^^^ meta.config.zk - variable.language.setting.zk
  constant Wide = 8
//^^^^^^^^ meta.config.zk storage.type.zk
//         ^^^^ - variable.language.setting.zk
endconfig
// <--------- meta.config.zk keyword.other.declaration.zk
proc Main()
// <---- keyword.other.declaration.zk - meta.config.zk
  integer TabWidth = Query(TabWidth)
//        ^^^^^^^^ - variable.language.setting.zk
//                   ^^^^^ support.function.builtin.zk
//                         ^^^^^^^^ variable.language.setting.zk
  Set(tabwidth, 4)
//^^^ support.function.builtin.zk
//    ^^^^^^^^ variable.language.setting.zk
  Toggle( Insert )
//^^^^^^ support.function.builtin.zk
//        ^^^^^^ variable.language.setting.zk
  SetInt(cfgint(TabWidth), 4)
//^^^^^^ support.function.builtin.zk
//       ^^^^^^ support.function.operator.zk
//              ^^^^^^^^ variable.language.setting.zk
  Message(cfgstr(DefaultExt); Query(Unknown))
//               ^^^^^^^^^^ variable.language.setting.zk
//                                  ^^^^^^^ - variable.language.setting.zk
end
