#pragma once
// The window's words, in one table that the Qt window and the browser edition
// both read: captions, labels, questions and messages. Standard C++ only, so
// that it builds for WebAssembly too. Texts that take values have Qt-style
// "%1", "%2" place holders; "&" marks a menu item's access key.
//
// Each row is X(name, text); KESTROW_WINDOW_TEXTS(X) expands the whole table,
// which gives both the named constants below and kAll, the list the browser
// edition is handed.

#include <string_view>

// clang-format off
#define KESTROW_WINDOW_TEXTS(X) \
  /* the window */ \
  X(kTitle, "ケストロウマンダ セーブ変更ツール") \
  X(kSaveFileFilter, "NDSセーブ形式(*.sav;*.dsv;*nsd)|*.sav;*.dsv;*nsd") \
  X(kTabCharacter, " キャラクター設定 ") \
  X(kTabItems, "アイテム・その他設定 ") \
  /* menus */ \
  X(kMenuFile, "ファイル(&F)") \
  X(kMenuOpen, "ファイルを開く(&O)...") \
  X(kMenuSave, "データ保存(&S)") \
  X(kMenuKeepVersions, "保存前のデータを保管する(&K)") \
  X(kMenuRestore, "保存前のデータに戻す(&B)...") \
  X(kMenuExit, "終了(&X)") \
  X(kMenuEdit, "編集(&E)") \
  X(kMenuUndo, "取り消し(&U)") \
  X(kMenuCopy, "キャラデータコピー(&R)") \
  X(kMenuPaste, "キャラデータ貼り付け(&W)") \
  X(kMenuSelSav, "セーブ選択(&V)") \
  X(kMenuSelSav1, "セーブ1(&1)") \
  X(kMenuSelSav2, "セーブ2(&2)") \
  X(kMenuOther, "その他(&O)") \
  X(kMenuEvent1, "ユニットデータ100%") \
  X(kMenuEvent2, "コスチュームデータ100%") \
  X(kMenuEvent3, "イベントデータ100%") \
  X(kMenuEvent4, "スキルデータ全表示") \
  /* the character page */ \
  X(kGrp1, "変更キャラ選択") \
  X(kLblChara, "キャラクター名  :") \
  X(kGrp2, "武器・衣装パーツ") \
  X(kNoEquipment, "000 : （装備なし）") \
  X(kBtnSetStatus1, "推奨") \
  X(kBtnSetStatus2, "最小") \
  X(kBtnSetStatus3, "最大") \
  X(kOptSkil1, "取得済みのスキルのみ全てマスター") \
  X(kOptSkil2, "全スキル取得＆全てマスター") \
  X(kOptSkil3, "スキルを全て忘れる") \
  X(kChkSkilSet, "スキル取得設定") \
  X(kStatusValueHeader, "値") \
  /* the item page */ \
  X(kGrp4, "行動ステータス") \
  X(kLblStatus1, "所持金額 : ") \
  X(kLblStatus2, "時間 : ") \
  X(kLblStatus3, "：") \
  X(kLblStatus4, "主人公名 : ") \
  X(kLblStatus5, "行動回数 : ") \
  X(kGrp5, "加入メンバー") \
  X(kGrp6, "所持品一括設定") \
  X(kLblStatus6, "個に") \
  X(kBtnSetItem, "設定する") \
  X(kLblItemSet, "表示変更 : ") \
  X(kItemNameHeader, "所持品名") \
  X(kItemCountHeader, "個数") \
  /* what a screen reader calls the controls that have no label of their own */ \
  X(kAccMinutes, "分") \
  X(kAccRename, "主人公名の変更") \
  X(kAccBulkCount, "一括設定の個数") \
  X(kAccStatusGrid, "ステータス") \
  X(kAccItemGrid, "所持品") \
  /* an entry box's context menu */ \
  X(kEditUndo, "元に戻す(&U)") \
  X(kEditCut, "切り取り(&T)") \
  X(kEditCopy, "コピー(&C)") \
  X(kEditPaste, "貼り付け(&P)") \
  X(kEditDelete, "削除(&D)") \
  X(kEditSelectAll, "すべて選択(&A)") \
  /* the rename dialog */ \
  X(kRenameCaption, "名前変更") \
  X(kLblNm1, "変更する名前またはCodeを入力してください。") \
  X(kLblNm2, "名前 :") \
  X(kLblNm3, "Code :") \
  X(kOk, "OK") \
  X(kCancel, "キャンセル") \
  /* saving */ \
  X(kErrorCaption, "Error") \
  X(kSaveCaption, "保存確認") \
  X(kSaveQuestion, "セーブNo.%1 のデータを保存します。\nよろしいですか？") \
  X(kChangedCaption, "上書き確認") \
  X(kChangedQuestion, \
    "このファイルは開いた後にほかのプログラムによって書き換えられています（%1）。\n" \
    "上書きすると、その変更は失われます。\n\n" \
    "開き直すと、ファイルの今のデータを読み込みます（ここでの未保存の編集は失われます）。") \
  X(kReplacedQuestion, \
    "このファイルは開いた後に別のファイルに置き換えられたため、保存しませんでした。\n\n" \
    "置き換わったファイルを開き直しますか？（ここでの未保存の編集は失われます）") \
  X(kOverwrite, "上書き保存") \
  X(kReopen, "開き直す") \
  X(kRegionHeader, "ヘッダー") \
  X(kRegionCommon, "共通データ") \
  X(kRegionSlot1, "セーブ1") \
  X(kRegionSlot2, "セーブ2") \
  X(kRegionSeparator, "、") \
  X(kTurnOffVersionsHint, \
    "変更前のデータを保管せずに保存するには、「ファイル」メニューの" \
    "「保存前のデータを保管する」のチェックを外してから保存してください。") \
  /* problems with a file */ \
  X(kMsgUnsupported, "このセーブデータは対応していません。(-1)") \
  X(kMsgNoSaveData, "変更するセーブデータが見つかりませんでした。(-1)") \
  X(kMsgNoSlotToSave, "保存するセーブデータが見つかりませんでした。") \
  X(kMsgCannotOpenForWrite, "保存するファイルが見つかりません。\nファイルが存在するかを確認してください。") \
  X(kMsgReadFailed, "セーブデータを読み込めませんでした。") \
  X(kMsgNamesNotListed, \
    "このフォルダーには、名前を文字として表示できないため一覧に出ないセーブファイルが %1 個あります。" \
    "ファイル名を変えるか、ファイルをウィンドウにドロップするか、コマンドラインで指定して開いてください。") \
  X(kMsgWriteFailed, "セーブデータを保存できませんでした。") \
  X(kMsgFileChanged, "ファイルが開いた後に変更されたため、保存しませんでした。") \
  X(kMsgLocked, "ほかのプログラムがこのファイルを保存中のため、保存できませんでした。") \
  X(kMsgLockedOpen, "ほかのプログラムがこのファイルを保存中のため、読み込めませんでした。") \
  X(kMsgVersionNotKept, "変更前のデータを保管できなかったため、保存しませんでした。") \
  X(kMsgRolledBack, "ファイルは保存前の状態に戻しました。") \
  X(kMsgPossiblyDamaged, "ファイルを保存前の状態に戻せなかったため、ファイルが壊れている可能性があります。") \
  X(kMsgNoVersionToRestore, "変更前のデータは保管されていません。") \
  X(kMsgRestoreFromVersion, "保管した変更前のデータ（%1）から元に戻せます。") \
  X(kMsgVersionDamaged, "選んだ保存前のデータは壊れているため、戻せませんでした。") \
  X(kMsgVersionGone, "選んだ保存前のデータは、ほかのプログラムに消されたため、戻せませんでした。") \
  X(kMsgVersionUnreadable, "選んだ保存前のデータを読み込めなかったため、戻せませんでした。") \
  X(kMsgStoreDamaged, "保存前のデータの保管場所が壊れているため、保管したデータを読み込めませんでした。") \
  /* kept versions */ \
  X(kRestoreCaption, "保存前のデータに戻す") \
  X(kRestoreIntro, "%1 を、選んだ時点のデータに戻します。\n今のデータも戻す前に保管されるので、後からまた戻せます。") \
  X(kRestoreTimeHeader, "保管した日時") \
  X(kRestoreSlot1Header, "セーブ1") \
  X(kRestoreSlot2Header, "セーブ2") \
  X(kRestoreButton, "このデータに戻す") \
  X(kRestoreNotASave, "（セーブデータではありません）") \
  X(kRestoreDamaged, "（壊れているため戻せません）") \
  X(kRestoreOtherFileQuestion, \
    "このファイルは開いた後に別のファイルに置き換えられています。\n\n" \
    "置き換わったファイルに保存前のデータを書き込みますか？（今のデータは書き込む前に保管されます）") \
  X(kRestoreChangedQuestion, \
    "このファイルは戻している間にほかのプログラムによって書き換えられたため、戻しませんでした。\n\n" \
    "もう一度戻しますか？（今のデータは戻す前に保管されます）") \
  X(kRestoreWithoutKeepingQuestion, \
    "今のデータを保管できないため、戻せませんでした。\n%1\n\n" \
    "今のデータを保管せずに戻しますか？ 次の今のデータは失われ、後から戻せません。\n%2") \
  X(kRestoreWithoutKeepingButton, "保管せずに戻す") \
  X(kRestoreLostSlot, "%1：%2") \
  X(kRestoreNoVersions, "このファイルの保存前のデータは保管されていません。") \
  X(kRestoreReadFailed, "保存前のデータを読み込めませんでした。\n%1") \
  X(kSlotEmpty, "データなし") \
  X(kSlotNoName, "（名前なし）") \
  X(kSlotSummary, "%1 %2時間%3分 所持金 %4")
// clang-format on

namespace kestrow::texts {

#define KESTROW_DEFINE_TEXT(name, text) inline constexpr std::string_view name = text;
KESTROW_WINDOW_TEXTS(KESTROW_DEFINE_TEXT)
#undef KESTROW_DEFINE_TEXT

struct Entry {
  std::string_view key;  // the constant's name without its "k"
  std::string_view text;
};

#define KESTROW_TEXT_ENTRY(name, text) Entry{std::string_view(#name).substr(1), name},
inline constexpr Entry kAll[] = {KESTROW_WINDOW_TEXTS(KESTROW_TEXT_ENTRY)};
#undef KESTROW_TEXT_ENTRY

}  // namespace kestrow::texts
