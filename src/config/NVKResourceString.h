// Every message text of the program, each once, in CP932. A "%s" takes one
// text argument (FormatS).
#pragma once

#include <string>

#include "config/NVKTextCodec.h"

// Each use defines one std::string shared by all source files that include this header, converted
// to CP932 at start-up. The texts must therefore be UTF-8 here, and code that runs before start-up
// is complete cannot count on them. The macro is undefined again at the end of the header.
#define NVK_RESOURCE_STRING(name, utf8) inline const std::string name = UTF8ToCP932(utf8)

// Message box captions.
NVK_RESOURCE_STRING(SCaptionInformation, "情報");
NVK_RESOURCE_STRING(SCaptionError, "エラー");

// Start-up and the start and stop button.
NVK_RESOURCE_STRING(SHelpFileNotFound, "ヘルプファイル %s が見つかりません。");
NVK_RESOURCE_STRING(SHelpFileNotOpened, "ヘルプファイル %s を開けませんでした。");
NVK_RESOURCE_STRING(SMultipleInstance, "%s は複数起動できません。");
// The space inside the caption is a full-width one, two bytes in CP932.
NVK_RESOURCE_STRING(SButtonExecuteCaption, "実　行");
NVK_RESOURCE_STRING(SButtonExecuteHint, "ダウンロードを実行");
NVK_RESOURCE_STRING(SButtonStopCaption, "中　止");
NVK_RESOURCE_STRING(SButtonStopHint, "ダウンロードを中止");

// Failures.
NVK_RESOURCE_STRING(SInvalidInteger, "'%s' は整数ではありません");
NVK_RESOURCE_STRING(SVillageNumberBelowOne, "村番号は 1 以上の整数で指定してください。");
// In this and the similar file messages the first %s is the path, and the second follows the
// finished sentence, leaving room for a reason.
NVK_RESOURCE_STRING(SFCreateError, "ファイル \"%s\" を作成できません。%s");
NVK_RESOURCE_STRING(SFWriteError, "ファイル \"%s\" に書き込めません。%s");
NVK_RESOURCE_STRING(SFDeleteError, "ファイル \"%s\" を削除できません。%s");
NVK_RESOURCE_STRING(SDirCreateError, "フォルダ \"%s\" を作成できません。%s");
NVK_RESOURCE_STRING(SInvalidQueryFormat, "書式 '%s' が無効か、または引数と互換性がありません");
NVK_RESOURCE_STRING(SNotEndedVLog, "指定した村はまだ終了していません。");
NVK_RESOURCE_STRING(SRobotsDenied, "robots.txt によりアクセスを拒否されました。");

// HTTP log lines of a job.
NVK_RESOURCE_STRING(SEmptyURL, "URLが空です。");
// SGetting and SGot form a pair around one fetch.
NVK_RESOURCE_STRING(SGetting, "%s を取得します...");
NVK_RESOURCE_STRING(SGot, "%s を取得しました。");
NVK_RESOURCE_STRING(SSaved, "%s に保存しました。");
NVK_RESOURCE_STRING(SSkipExisting, "%s は取得済みなのでスキップします。");
NVK_RESOURCE_STRING(SSkipOutside, "%s はログフォルダの外を指すためスキップします。");
NVK_RESOURCE_STRING(SSkipRobots, "%s は robots.txt により取得を拒否されたためスキップします。");
// Unlike the other skip lines, this one takes a second text, shown in parentheses after the item.
NVK_RESOURCE_STRING(SSkipNotOnServer, "%s はサーバにないためスキップします。(%s)");
NVK_RESOURCE_STRING(SAssetNotOnServerAtEnd, "サーバになかったファイル: %s");
NVK_RESOURCE_STRING(SDownloadStopped, "ダウンロードを中止しました。");
NVK_RESOURCE_STRING(SDownloadCompleted, "ダウンロードを完了しました。");
NVK_RESOURCE_STRING(SBatchCompleted, "バッチ処理を完了しました。");
// Ends with a blank, which separates the mark from text put after it.
NVK_RESOURCE_STRING(SDownloadedMark, "[取得完了] ");

// The offline check of a saved village.
NVK_RESOURCE_STRING(SVillageCheckSummary,
                    "%s 件の参照のうち、保存されたファイルを指さないものは %s 件です。");

// The village library: manifests, the index page and saved villages passed over.
NVK_RESOURCE_STRING(SBadManifest, "保存記録 %s を読み込めません。%s");
NVK_RESOURCE_STRING(
    SNoManifest,
    "%s には保存記録 naveko-village.json がありません。最後まで保存された村ではありません。");
// The folder looked at comes first, the folder named in its record second.
NVK_RESOURCE_STRING(SManifestOfAnotherFolder, "%s の保存記録は別のフォルダ %s のものです。");
NVK_RESOURCE_STRING(SManifestFileMissing, "%s がありません。");
NVK_RESOURCE_STRING(SManifestFileSize, "%s の大きさが保存記録と違います。");
NVK_RESOURCE_STRING(SManifestFileContents, "%s の内容が保存記録と違います。");
// The WARC file of a village.
NVK_RESOURCE_STRING(SWarcWriteError, "WARC ファイル %s に書き込めません。%s");
NVK_RESOURCE_STRING(SWarcUnreadable, "WARC ファイル %s を読み込めません。");
// Counts and offsets must be turned into text before they are passed, since there is no %d in
// these messages.
NVK_RESOURCE_STRING(SWarcBadRecord,
                    "WARC ファイルの %s 番目のレコード (オフセット %s) を読み込めません。");
NVK_RESOURCE_STRING(SWarcBadDigest,
                    "WARC ファイルの %s 番目のレコードのダイジェストが内容と違います。");
// The saved file comes first, the response it is compared with second.
NVK_RESOURCE_STRING(SWarcPayloadDiffers, "%s の内容が WARC ファイルの %s の応答と違います。");
NVK_RESOURCE_STRING(SWarcChecked, "WARC ファイル %s: %s 件のレコードを確認しました。");
NVK_RESOURCE_STRING(SVillageComplete, "完了");
NVK_RESOURCE_STRING(SVillageIncomplete, "未完了");
NVK_RESOURCE_STRING(SLibraryIndexNotWritten, "保存した村の一覧を更新できませんでした。%s");
NVK_RESOURCE_STRING(SSkipSavedVillage, "%s の %s 村は保存済みなのでスキップします。");
// Quotes the caption of an option, so the two have to be changed together. The adjacent literals
// join into one text without a line break.
NVK_RESOURCE_STRING(SSavedVillageNotFetched,
                    "%s の %s 村は保存済みなので取得しませんでした。"
                    "取得し直すには、オプションの「保存済みの村はスキップする」を外して下さい。");

// The server records as the server dialog and naveko-cli server edit them.
NVK_RESOURCE_STRING(SServerIDEmpty, "サーバの ID を入力してください。");
NVK_RESOURCE_STRING(SServerIDDots, "サーバの ID に「.」と「..」は使えません。");
// Some of these would not survive the settings file: SectionHeader trims blanks around a name, and
// WriteString refuses line breaks. The comma separates the ID from the village number in a batch
// line. The doubled backslash is a single one in the message.
NVK_RESOURCE_STRING(SServerIDChars,
                    "サーバの ID に「/」「\\」「,」「]」、前後の空白、制御文字は使えません。");
NVK_RESOURCE_STRING(SServerIDTaken, "ID が %s のサーバはすでにあります。");
NVK_RESOURCE_STRING(SServerNameEmpty, "サーバ名 (ServerName) を入力してください。");
NVK_RESOURCE_STRING(
    SServerURLInvalid,
    "URL には http:// か https:// で始まり、ホスト名を含むアドレスを入力してください。");
NVK_RESOURCE_STRING(SServerFilterLayout, "FilterLayout は 0、1、2 のいずれかです。");
NVK_RESOURCE_STRING(SServerTextControl, "%s に制御文字は使えません。");
// The number repeats TNVKIniProfile::MaxValueLength, the length at which ReadString cuts a value,
// and must follow it when it changes.
NVK_RESOURCE_STRING(SServerTextTooLong, "%s が長すぎます (2047 バイトまで)。");
// The settings file is read and written as CP932, so such a character has no form in it.
NVK_RESOURCE_STRING(SServerTextNotCP932, "%s に Shift_JIS (CP932) で書けない文字があります。");
NVK_RESOURCE_STRING(SServerUnknownKey, "%s はサーバの設定項目ではありません。");
NVK_RESOURCE_STRING(SServerNotFound, "ID が %s のサーバはありません。");
// The list is not meant to become empty: Load fills an empty one with the default server.
NVK_RESOURCE_STRING(SServerLastOne, "最後のサーバは削除できません。");

// A settings file or a batch line that an editor wrote in UTF-8.
NVK_RESOURCE_STRING(SSettingsLookLikeUTF8,
                    "%s は UTF-8 で書かれているようです。CP932 (Shift_JIS) として読み込みました。");
// Here the argument is the batch line itself, while SSettingsLookLikeUTF8 takes a file name.
NVK_RESOURCE_STRING(SBatchLineLooksLikeUTF8,
                    "「%s」は UTF-8 で書かれているようです。"
                    "バッチファイルは CP932 (Shift_JIS) として読み込みます。");

// Batch files and saved villages opened from the main window.
NVK_RESOURCE_STRING(SNotABatchFile,
                    "%s はバッチファイルではありません。バッチファイルは「ID,村番号」や"
                    "「!GET ID,村番号」の行を並べたテキストファイルです。");
NVK_RESOURCE_STRING(SBatchWhileRunning,
                    "ダウンロード中はバッチファイルを開けません。中止してから開いて下さい。");
// Belongs with SFCreateError and SFWriteError in form: the path, then the reason.
NVK_RESOURCE_STRING(SFReadError, "ファイル \"%s\" を読み込めません。%s");
NVK_RESOURCE_STRING(SNoSavedVillage, "保存した村はまだありません。");
NVK_RESOURCE_STRING(SPageNotOpened, "%s を開けませんでした。");
NVK_RESOURCE_STRING(SVillageSavedIn, "村のログは %s に保存されています。");

// A server's list of finished villages.
NVK_RESOURCE_STRING(
    SNoVillageInList,
    "村の一覧に村へのリンクがありません。サーバの QueryVillageList を確かめて下さい。");
// The order is pages, villages, villages already saved: with 3, 40 and 12 it reports 40 villages
// on 3 pages, 12 of them saved. The last number is part of the second, not added to it.
NVK_RESOURCE_STRING(SVillagesDiscovered,
                    "村の一覧 %s ページに %s 村がありました。そのうち %s 村は保存済みです。");

// The HTTP client.
NVK_RESOURCE_STRING(SConnectionFailed, "接続に失敗しました。");
// From here to SStatusChunkStarted the texts are ASCII, so the conversion leaves their bytes
// unchanged.
NVK_RESOURCE_STRING(SConnClosedGracefully, "Connection Closed Gracefully.");
NVK_RESOURCE_STRING(SInvalidIOHandler, "IOHandler value is not valid");
NVK_RESOURCE_STRING(SStatusResolving, "Resolving hostname %s.");
NVK_RESOURCE_STRING(SStatusConnecting, "Connecting to %s.");
NVK_RESOURCE_STRING(SStatusConnected, "Connected.");
NVK_RESOURCE_STRING(SStatusDisconnecting, "Disconnecting.");
NVK_RESOURCE_STRING(SStatusDisconnected, "Disconnected.");
NVK_RESOURCE_STRING(SStatusChunkStarted, "Chunk Started");

// The options dialog's folder browser.
NVK_RESOURCE_STRING(SSelectLogFolder, "村ログを保存するフォルダを選択して下さい。");

#undef NVK_RESOURCE_STRING
