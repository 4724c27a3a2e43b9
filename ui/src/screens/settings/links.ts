// Where the share, update and visit buttons lead: one neutral address until the program has
// a page of its own.
export const productPageUrl = 'https://example.com/';
export const makerSiteUrl = productPageUrl;
export const versionText = 'v0.3.0';
